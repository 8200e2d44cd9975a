/*
 * Checks the text that texto_listagem builds from a list of bets, and the two-digit padding of
 * dois_digitos that such a listing relies on for its columns. Small hand-written lists are
 * compared with complete expected texts assembled from the header and separator constants. A list
 * of 100 generated bets is then split into lines and checked by position, with each expected line
 * rebuilt from the bet's own numbers. No state passes from one test to another: the random engine
 * is local and seeded with a fixed value.
 */
#include "apoio_geracao.h"
#include "generation/gerador.h"
#include "generation/listagem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string>
#include <string_view>
#include <vector>

using namespace quinzola;

namespace {

// The two line breaks end the title and leave one empty line before the first bet.
constexpr std::string_view CABECALHO = "============================== JOGOS GERADOS COM SUCESSO "
                                       "==============================\n\n";
constexpr std::string_view SEPARADOR = "---------------------------------------------------------"
                                       "----------------------------\n";
// A miscounted character in either literal stops the build here, rather than surfacing later as a
// long text mismatch. The sum is 30 signs, 27 characters of title with its two spaces, 30 signs
// and 2 line breaks.
static_assert(CABECALHO.size() == 30 + 27 + 30 + 2);
static_assert(SEPARADOR.size() == 85 + 1);

} // namespace

// The result area's listing, line by line.
class TesteListagem : public QObject {
    Q_OBJECT

private slots:
    void texto_dois_digitos_data();
    void texto_dois_digitos();
    void listagem_data();
    void listagem();
    void listagem_cem();
};

void TesteListagem::texto_dois_digitos_data() {
    QTest::addColumn<qlonglong>("numero");
    QTest::addColumn<QString>("texto");
    QTest::newRow("0") << 0LL << "00";
    QTest::newRow("7") << 7LL << "07";
    QTest::newRow("9") << 9LL << "09";
    QTest::newRow("10") << 10LL << "10";
    QTest::newRow("25") << 25LL << "25";
    // Two is a minimum width, not a limit: longer numbers keep their digits, and -3 gets no zero
    // because its sign already fills the second place.
    QTest::newRow("100") << 100LL << "100";
    QTest::newRow("12345") << 12345LL << "12345";
    QTest::newRow("-3") << -3LL << "-3";
}

void TesteListagem::texto_dois_digitos() {
    QFETCH(qlonglong, numero);
    QFETCH(QString, texto);
    QCOMPARE(QString::fromStdString(dois_digitos(numero)), texto);
}

void TesteListagem::listagem_data() {
    QTest::addColumn<QList<QList<int>>>("jogos");
    QTest::addColumn<QString>("texto");
    const std::string cabecalho(CABECALHO);
    const std::string separador(SEPARADOR);
    // An empty list still yields the header, with no separator after it.
    QTest::newRow("nenhum") << QList<QList<int>>{} << QString::fromStdString(cabecalho);
    QTest::newRow("um") << QList<QList<int>>{{1, 2, 4, 5, 7, 9, 10, 12, 13, 15, 17, 19, 21, 23, 25}}
                        << QString::fromStdString(cabecalho +
                                                  "JOGO 01: 01  02  04  05  07  09  10  12  13  "
                                                  "15  17  19  21  23  25\n");
    // Two bets need one separator: it stands between bets, never after the last.
    QTest::newRow("dois")
        << QList<QList<int>>{{1, 2, 4, 5, 7, 9, 10, 12, 13, 15, 17, 19, 21, 23, 25},
                             {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}}
        << QString::fromStdString(
               cabecalho +
               "JOGO 01: 01  02  04  05  07  09  10  12  13  15  17  19  21  23  "
               "25\n" +
               separador +
               "JOGO 02: 11  12  13  14  15  16  17  18  19  20  21  22  23  24  "
               "25\n");
    QTest::newRow("vinte dezenas")
        << QList<QList<int>>{{1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                              11, 12, 13, 14, 15, 17, 19, 21, 23, 25}}
        << QString::fromStdString(cabecalho + "JOGO 01: 01  02  03  04  05  06  07  08  09  10  "
                                              "11  12  13  14  15  17  19  21  23  25\n");
}

void TesteListagem::listagem() {
    QFETCH(QList<QList<int>>, jogos);
    QFETCH(QString, texto);
    std::vector<Jogo> lista;
    for (const auto& jogo : jogos) {
        // The row's iterator range becomes one Jogo, since the data table carries Qt lists while
        // texto_listagem takes a vector of Jogo.
        lista.emplace_back(jogo.begin(), jogo.end());
    }
    QCOMPARE(QString::fromStdString(texto_listagem(lista)), texto);
}

void TesteListagem::listagem_cem() {
    MotorAleatorio motor(100);
    const auto resultado = gerar_jogos({100, 16, 8, true}, {}, motor);
    // Must hold before the loop below, which indexes the bets up to 99.
    QCOMPARE(resultado.jogos.size(), std::size_t{100});
    const QString texto = QString::fromStdString(texto_listagem(resultado.jogos));
    QVERIFY(texto.startsWith(QString::fromStdString(std::string(CABECALHO)) + "JOGO 01: "));
    QVERIFY(texto.endsWith('\n'));
    // The text ends in a line break, so the split leaves one empty piece at the end; it is the
    // final 1 in the count of 202.
    const QStringList linhas = texto.split('\n');
    // Header, empty line, 100 bets, 99 separators, and nothing after the last line break.
    QCOMPARE(linhas.size(), 2 + 100 + 99 + 1);
    QVERIFY(linhas.last().isEmpty());
    const QString separador = QString(85, '-');
    QCOMPARE(linhas.count(separador), 99);
    QVERIFY(linhas[linhas.size() - 2].startsWith("JOGO 100: "));
    QVERIFY(linhas[2 + 2 * 8].startsWith("JOGO 09: "));
    QVERIFY(linhas[2 + 2 * 9].startsWith("JOGO 10: "));
    for (int i = 0; i < 100; ++i) {
        const QString linha = linhas[2 + 2 * i];
        const auto& jogo = resultado.jogos[static_cast<std::size_t>(i)];
        QStringList dezenas;
        for (const int d : jogo) {
            dezenas << QString::fromStdString(apoio::duas_casas(d));
        }
        const QString rotulo = QString::fromStdString(apoio::duas_casas(i + 1));
        QCOMPARE(linha, "JOGO " + rotulo + ": " + dezenas.join("  "));
        if (i > 0) {
            QCOMPARE(linhas[1 + 2 * i], separador);
        }
    }
}

QTEST_APPLESS_MAIN(TesteListagem)
#include "tst_listagem.moc"
