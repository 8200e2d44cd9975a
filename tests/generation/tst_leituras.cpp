#include "generation/leituras.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <climits>

using namespace quinzola;

// The readouts beside the sliders, against the texts the player is meant to read.
class TesteLeituras : public QObject {
    Q_OBJECT

private slots:
    void chance_data();
    void chance();
    void chance_fora_da_faixa_data();
    void chance_fora_da_faixa();
    void rotulos_data();
    void rotulos();
};

void TesteLeituras::chance_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("texto");
    // The table of the slider's positions, as the player reads it.
    QTest::newRow("15") << 15 << "Chance: 1 em 3.268.760";
    QTest::newRow("16") << 16 << "Chance: 1 em 204.298";
    QTest::newRow("17") << 17 << "Chance: 1 em 24.035";
    QTest::newRow("18") << 18 << "Chance: 1 em 4.006";
    QTest::newRow("19") << 19 << "Chance: 1 em 843";
    QTest::newRow("20") << 20 << "Chance: 1 em 211";
    // Worked by hand from C(25, 15) = 3,268,760: C(21, 15) = 54,264 gives 60.24; C(22, 15) =
    // 170,544 gives 19.17; C(23, 15) = 490,314 gives 6.67; C(24, 15) = 1,307,504 gives exactly
    // 2.5, a half, rounded up; every number of 25 is a sure hit.
    QTest::newRow("21") << 21 << "Chance: 1 em 60";
    QTest::newRow("22") << 22 << "Chance: 1 em 19";
    QTest::newRow("23") << 23 << "Chance: 1 em 7";
    QTest::newRow("24") << 24 << "Chance: 1 em 3";
    QTest::newRow("25") << 25 << "Chance: 1 em 1";
}

void TesteLeituras::chance() {
    QFETCH(int, n);
    QFETCH(QString, texto);
    QCOMPARE(QString::fromStdString(texto_chance(n)), texto);
}

void TesteLeituras::chance_fora_da_faixa_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("texto");
    // No bet of fewer than 15 numbers can hold a draw, and there are no more than 25 numbers to
    // take: the readout shows the nearest size that has odds, whatever it is given.
    QTest::newRow("14") << 14 << "Chance: 1 em 3.268.760";
    QTest::newRow("0") << 0 << "Chance: 1 em 3.268.760";
    QTest::newRow("-1") << -1 << "Chance: 1 em 3.268.760";
    QTest::newRow("INT_MIN") << INT_MIN << "Chance: 1 em 3.268.760";
    QTest::newRow("26") << 26 << "Chance: 1 em 1";
    QTest::newRow("INT_MAX") << INT_MAX << "Chance: 1 em 1";
}

void TesteLeituras::chance_fora_da_faixa() {
    QFETCH(int, n);
    QFETCH(QString, texto);
    QCOMPARE(QString::fromStdString(texto_chance(n)), texto);
}

void TesteLeituras::rotulos_data() {
    QTest::addColumn<bool>("pares");
    QTest::addColumn<int>("posicao");
    QTest::addColumn<QString>("texto");
    QTest::newRow("números 15") << false << 15 << "Números: 15";
    QTest::newRow("números 16") << false << 16 << "Números: 16";
    QTest::newRow("números 17") << false << 17 << "Números: 17";
    QTest::newRow("números 18") << false << 18 << "Números: 18";
    QTest::newRow("números 19") << false << 19 << "Números: 19";
    QTest::newRow("números 20") << false << 20 << "Números: 20";
    QTest::newRow("pares 5") << true << 5 << "Pares: 5";
    QTest::newRow("pares 6") << true << 6 << "Pares: 6";
    QTest::newRow("pares 7") << true << 7 << "Pares: 7";
    QTest::newRow("pares 8") << true << 8 << "Pares: 8";
    QTest::newRow("pares 9") << true << 9 << "Pares: 9";
    QTest::newRow("pares 10") << true << 10 << "Pares: 10";
    QTest::newRow("pares 11") << true << 11 << "Pares: 11";
    QTest::newRow("pares 12") << true << 12 << "Pares: 12";
}

void TesteLeituras::rotulos() {
    QFETCH(bool, pares);
    QFETCH(int, posicao);
    QFETCH(QString, texto);
    QCOMPARE(QString::fromStdString(pares ? texto_pares(posicao) : texto_numeros(posicao)), texto);
}

QTEST_APPLESS_MAIN(TesteLeituras)
#include "tst_leituras.moc"
