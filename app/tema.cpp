#include "tema.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace quinzola {

namespace {

// Fusion with the tabs centred above a rounded, flat page.
class EstiloQuinzola : public QProxyStyle {
public:
    EstiloQuinzola() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcao, QPainter* pintor,
                       const QWidget* widget) const override {
        if (elemento == PE_FrameTabWidget) {
            pintor->save();
            pintor->setRenderHint(QPainter::Antialiasing);
            pintor->setPen(QColor(COR_BORDA));
            pintor->setBrush(QColor(COR_PAINEL));
            pintor->drawRoundedRect(QRectF(opcao->rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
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

} // namespace

void aplicar_tema_escuro(QApplication& app) {
    app.setStyle(new EstiloQuinzola);

    const QColor fundo("#242424");
    const QColor texto("#dce4ee");
    const QColor texto_apagado("#7c8187");
    const QColor campo("#343638");
    const QColor azul(COR_AZUL_TEMA);

    QPalette paleta;
    paleta.setColor(QPalette::Window, fundo);
    paleta.setColor(QPalette::WindowText, texto);
    paleta.setColor(QPalette::Base, campo);
    paleta.setColor(QPalette::AlternateBase, QColor("#2b2b2b"));
    paleta.setColor(QPalette::ToolTipBase, campo);
    paleta.setColor(QPalette::ToolTipText, texto);
    paleta.setColor(QPalette::PlaceholderText, QColor("#9ea4aa"));
    paleta.setColor(QPalette::Text, texto);
    // Buttons without a colour of their own get the theme's blue from the window.
    paleta.setColor(QPalette::Button, QColor(COR_CINZA));
    paleta.setColor(QPalette::ButtonText, texto);
    paleta.setColor(QPalette::BrightText, Qt::white);
    paleta.setColor(QPalette::Highlight, azul);
    paleta.setColor(QPalette::HighlightedText, Qt::white);
    paleta.setColor(QPalette::Link, QColor("#3b8ed0"));
    paleta.setColor(QPalette::Light, QColor("#4a4d50"));
    paleta.setColor(QPalette::Midlight, QColor("#3a3d40"));
    paleta.setColor(QPalette::Mid, QColor("#303234"));
    paleta.setColor(QPalette::Dark, QColor("#1d1e1e"));
    paleta.setColor(QPalette::Shadow, QColor("#101010"));
    for (const auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        paleta.setColor(QPalette::Disabled, papel, texto_apagado);
    }
    app.setPalette(paleta);

    QFont fonte("Roboto");
    fonte.setPixelSize(13);
    app.setFont(fonte);
}

} // namespace quinzola
