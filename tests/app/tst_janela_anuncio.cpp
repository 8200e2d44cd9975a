// A finished load as a screen reader hears it. Run by com_leitor_de_tela.sh: on a virtual X
// display, with an accessibility bus, so that Qt's AT-SPI bridge is on and every accessibility
// event is sent, here to a recorder in the bridge's place.
#include "janela_teste.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace quinzola;
using namespace quinzola::teste;

namespace {

// What the accessibility layer was told, as a screen reader's bridge hears it.
struct EventoAcessivel {
    QAccessible::Event tipo;
    QPointer<QObject> objeto;
    QString nome;
    QString descricao;
};

std::vector<EventoAcessivel>* eventos_gravados = nullptr;

void gravar_evento(QAccessibleEvent* evento) {
    QAccessibleInterface* acessivel = evento->accessibleInterface();
    if (eventos_gravados && acessivel) {
        eventos_gravados->push_back({evento->type(), evento->object(),
                                     acessivel->text(QAccessible::Name),
                                     acessivel->text(QAccessible::Description)});
    }
}

// Records every accessibility event while it lives.
struct GravadorDeEventos {
    std::vector<EventoAcessivel> eventos;
    QAccessible::UpdateHandler anterior;

    GravadorDeEventos() : anterior(QAccessible::installUpdateHandler(gravar_evento)) {
        eventos_gravados = &eventos;
    }
    ~GravadorDeEventos() {
        QAccessible::installUpdateHandler(anterior);
        eventos_gravados = nullptr;
    }
    GravadorDeEventos(const GravadorDeEventos&) = delete;
    GravadorDeEventos& operator=(const GravadorDeEventos&) = delete;

    bool houve(QAccessible::Event tipo, const QObject* objeto, const QString& nome,
               const QString& descricao) const {
        return std::any_of(eventos.begin(), eventos.end(), [&](const EventoAcessivel& e) {
            return e.tipo == tipo && e.objeto == objeto && (nome.isNull() || e.nome == nome) &&
                   (descricao.isNull() || e.descricao == descricao);
        });
    }
};

} // namespace

class TesteJanelaAnuncio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void carga_anunciada_ao_leitor_de_tela();
};

void TesteJanelaAnuncio::initTestCase() {
    // The bridge turns itself on once it has reached the accessibility bus.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

// The load button, which keeps the focus after its press, says the summary as its description:
// Orca speaks a change of the focused control's description, and passes over a label's new text
// (the label's own change is sent too, for a reader that follows it).
void TesteJanelaAnuncio::carga_anunciada_ao_leitor_de_tela() {
    Janela j;
    auto* carregar = j.achar<QPushButton>("btn_carregar");
    auto* stats = j.achar<QLabel>("label_stats");
    // The same history twice: the second summary, though unchanged, is said again.
    for (const int vez : {1, 2}) {
        GravadorDeEventos gravador;
        j.fonte->enfileirar([](std::stop_token) {
            return historico({SORTEIO_A, SORTEIO_B, SORTEIO_C}, 3001);
        });
        QTest::mouseClick(carregar, Qt::LeftButton);
        QTRY_VERIFY(stats->text().endsWith("| Base: 3 concursos"));
        const QString resumo = stats->text();
        const auto& eventos = gravador.eventos;
        const auto esvaziada = std::find_if(eventos.begin(), eventos.end(), [&](const auto& e) {
            return e.tipo == QAccessible::DescriptionChanged && e.objeto == carregar &&
                   e.descricao.isEmpty();
        });
        const auto dita = std::find_if(eventos.begin(), eventos.end(), [&](const auto& e) {
            return e.tipo == QAccessible::DescriptionChanged && e.objeto == carregar &&
                   e.descricao == resumo;
        });
        QVERIFY2(dita != eventos.end(), qPrintable(QString("carga %1").arg(vez)));
        QVERIFY2(esvaziada < dita, qPrintable(QString("carga %1").arg(vez)));
        QVERIFY(gravador.houve(QAccessible::NameChanged, stats, resumo, {}));
        QCOMPARE(carregar->accessibleDescription(), resumo);
    }
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    preparar_aplicacao(app);
    TesteJanelaAnuncio teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela_anuncio.moc"
