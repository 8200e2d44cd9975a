#include "app/tema.h"

#include "app/recursos.h"
#include "cores.h"
#include "medidas.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFocusFrame>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace quinzola {

namespace {

// Fusion with the tabs centred above a rounded, flat page, and a light focus ring that shows on
// the dark background.
class EstiloQuinzola : public QProxyStyle {
public:
    EstiloQuinzola() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    void drawControl(ControlElement elemento, const QStyleOption* opcao, QPainter* pintor,
                     const QWidget* widget) const override {
        if (elemento == CE_FocusFrame) {
            // The frame sits under the control, so only the ring in its margin shows.
            pintor->save();
            pintor->setRenderHint(QPainter::Antialiasing);
            QPen caneta{QColor(COR_FOCO)};
            caneta.setWidthF(LARGURA_FOCO);
            pintor->setPen(caneta);
            pintor->setBrush(Qt::NoBrush);
            const qreal meio = LARGURA_FOCO / 2.0;
            pintor->drawRoundedRect(QRectF(opcao->rect).adjusted(meio, meio, -meio, -meio),
                                    RAIO_FOCO, RAIO_FOCO);
            pintor->restore();
            return;
        }
        QProxyStyle::drawControl(elemento, opcao, pintor, widget);
    }

    int pixelMetric(PixelMetric metrica, const QStyleOption* opcao,
                    const QWidget* widget) const override {
        if (metrica == PM_FocusFrameHMargin || metrica == PM_FocusFrameVMargin) {
            return MARGEM_FOCO;
        }
        return QProxyStyle::pixelMetric(metrica, opcao, widget);
    }

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcao, QPainter* pintor,
                       const QWidget* widget) const override {
        if (elemento == PE_FrameTabWidget) {
            pintor->save();
            pintor->setRenderHint(QPainter::Antialiasing);
            pintor->setPen(QColor(COR_BORDA));
            pintor->setBrush(QColor(COR_PAINEL));
            pintor->drawRoundedRect(QRectF(opcao->rect).adjusted(0.5, 0.5, -0.5, -0.5), RAIO_ABAS,
                                    RAIO_ABAS);
            pintor->restore();
            return;
        }
        QProxyStyle::drawPrimitive(elemento, opcao, pintor, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* opcao, const QWidget* widget,
                  QStyleHintReturn* retorno) const override {
        if (hint == SH_TabBar_Alignment) {
            return Qt::AlignCenter;
        }
        return QProxyStyle::styleHint(hint, opcao, widget, retorno);
    }
};

// On every system the Roboto of the system is used; where there is none, the copy in fonts/ among
// the program's resources is loaded. The Windows zip and installer ship one there, since Windows
// has no Roboto of its own; the Debian package depends on fonts-roboto instead. On Windows the
// emoji the texts use come from Segoe UI Emoji; where it is missing (Wine), from a font with just
// those emoji, shipped in fonts/ too, since the fallback found instead may hold bitmaps only,
// which Qt's GDI font engine cannot draw: the whole text would vanish.
void carregar_fontes_proprias() {
    const QStringList familias = QFontDatabase::families();
    const QDir pasta(resource_path(QStringLiteral("fonts")));
    const auto carregar = [&pasta](const QString& filtro) {
        for (const QString& nome : pasta.entryList({filtro}, QDir::Files)) {
            if (QFontDatabase::addApplicationFont(pasta.filePath(nome)) < 0) {
                qWarning("Quinzola: could not load the font %s", qPrintable(nome));
            }
        }
    };
    if (!familias.contains(QStringLiteral("Roboto"))) {
        carregar(QStringLiteral("Roboto-*.ttf"));
    }
#ifdef Q_OS_WIN
    if (!familias.contains(QStringLiteral("Segoe UI Emoji"))) {
        carregar(QStringLiteral("emoji.ttf"));
    }
    QFont::insertSubstitutions(QStringLiteral("Roboto"),
                               {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Symbola")});
#endif
}

} // namespace

void aplicar_tema_escuro(QApplication& app) {
    app.setStyle(new EstiloQuinzola);

    const QColor fundo(COR_FUNDO);
    const QColor texto(COR_TEXTO);
    const QColor texto_apagado(COR_TEXTO_APAGADO);
    const QColor campo(COR_CAMPO);
    const QColor azul(COR_AZUL_TEMA);

    QPalette paleta;
    paleta.setColor(QPalette::Window, fundo);
    paleta.setColor(QPalette::WindowText, texto);
    paleta.setColor(QPalette::Base, campo);
    paleta.setColor(QPalette::AlternateBase, QColor(COR_PAINEL));
    paleta.setColor(QPalette::ToolTipBase, campo);
    paleta.setColor(QPalette::ToolTipText, texto);
    paleta.setColor(QPalette::PlaceholderText, QColor(COR_PLACEHOLDER));
    paleta.setColor(QPalette::Text, texto);
    // Grey for any button without a colour of its own; the window paints its buttons itself.
    paleta.setColor(QPalette::Button, QColor(COR_CINZA));
    paleta.setColor(QPalette::ButtonText, texto);
    paleta.setColor(QPalette::BrightText, QColor(COR_BRANCO));
    paleta.setColor(QPalette::Highlight, azul);
    paleta.setColor(QPalette::HighlightedText, QColor(COR_BRANCO));
    paleta.setColor(QPalette::Link, QColor(COR_LINK));
    paleta.setColor(QPalette::Light, QColor(COR_CINZA));
    paleta.setColor(QPalette::Midlight, QColor(COR_BORDA));
    paleta.setColor(QPalette::Mid, QColor(COR_MEIO));
    paleta.setColor(QPalette::Dark, QColor(COR_AREA_RESULTADO));
    paleta.setColor(QPalette::Shadow, QColor(COR_SOMBRA));
    for (const auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        paleta.setColor(QPalette::Disabled, papel, texto_apagado);
    }
    app.setPalette(paleta);

    carregar_fontes_proprias();
    QFont fonte("Roboto");
    fonte.setPixelSize(FONTE_PADRAO);
    app.setFont(fonte);
}

void seguir_foco(QWidget* janela) {
    auto* anel = new QFocusFrame(janela);
    QObject::connect(qApp, &QApplication::focusChanged, anel,
                     [janela, anel](QWidget*, QWidget* atual) {
                         anel->setWidget(atual && atual->window() == janela ? atual : nullptr);
                     });
}

} // namespace quinzola
