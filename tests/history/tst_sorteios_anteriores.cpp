#include "history/sorteios_anteriores.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <vector>

using quinzola::ConjuntoMascaras;
using quinzola::Mascara;
using quinzola::NumeracaoConjuntos;

namespace {

int pares_de(Mascara mascara) {
    int pares = 0;
    for (int k = 2; k <= 24; k += 2) {
        pares += static_cast<int>((mascara >> (k - 1)) & 1U);
    }
    return pares;
}

std::set<Mascara> membros(const ConjuntoMascaras& conjunto) {
    std::set<Mascara> vistos;
    std::size_t passos = 0;
    for (auto it = conjunto.begin(); it != conjunto.end(); ++it) {
        vistos.insert(*it);
        ++passos;
    }
    // No member is visited twice.
    return passos == vistos.size() ? vistos : std::set<Mascara>{};
}

} // namespace

class TesteSorteiosAnteriores : public QObject {
    Q_OBJECT

private slots:
    void numeracao_percorre_cada_conjunto_uma_vez();
    void numeracao_grupos_vazios_data();
    void numeracao_grupos_vazios();
    void numeracao_tamanho_invalido_data();
    void numeracao_tamanho_invalido();

    void conjunto_vazio();
    void um_membro_data();
    void um_membro();
    void mascara_larga_demais_data();
    void mascara_larga_demais();
    void igual_ao_conjunto_padrao();
};

void TesteSorteiosAnteriores::numeracao_percorre_cada_conjunto_uma_vez() {
    // Over all sizes the numberings must reach each of the 2^25 masks exactly once, each with its
    // size, its evens count in the group its number falls in, and its number read back.
    std::vector<std::uint64_t> vistos((std::size_t{1} << 25) / 64);
    std::size_t alcancados = 0;
    QString primeira_falha;
    const auto falhar = [&](int n, std::uint32_t numero, const char* motivo) {
        if (primeira_falha.isEmpty()) {
            primeira_falha = QString("n = %1, número %2: %3").arg(n).arg(numero).arg(motivo);
        }
    };
    for (int n = 0; n <= 25; ++n) {
        const NumeracaoConjuntos numeracao(n);
        QCOMPARE(numeracao.dezenas(), n);
        QCOMPARE(numeracao.inicio(0), 0u);
        std::uint32_t numero = 0;
        for (int pares = 0; pares <= 12; ++pares) {
            QCOMPARE(numeracao.inicio(pares), numero);
            for (std::uint32_t i = 0; i < numeracao.quantidade(pares); ++i, ++numero) {
                const Mascara m = numeracao.conjunto(numero);
                if (m >> 25 != 0 || std::popcount(m) != n) {
                    falhar(n, numero, "tamanho");
                } else if (pares_de(m) != pares) {
                    falhar(n, numero, "pares");
                } else if (numeracao.conjunto(pares, i) != m) {
                    falhar(n, numero, "no grupo");
                } else if (numeracao.numero(m) != numero) {
                    falhar(n, numero, "número de volta");
                } else if (((vistos[m / 64] >> (m % 64)) & 1U) != 0) {
                    falhar(n, numero, "repetido");
                } else {
                    vistos[m / 64] |= std::uint64_t{1} << (m % 64);
                    ++alcancados;
                }
            }
        }
        QCOMPARE(numeracao.total(), numero);
        QCOMPARE(numeracao.inicio(13), numero);
        QCOMPARE(numeracao.quantidade(13), 0u);
        QCOMPARE(numeracao.quantidade(-1), 0u);
    }
    QVERIFY2(primeira_falha.isEmpty(), qPrintable(primeira_falha));
    QCOMPARE(alcancados, std::size_t{1} << 25);
}

void TesteSorteiosAnteriores::numeracao_grupos_vazios_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("pares");
    QTest::addColumn<uint>("quantidade");
    // C(12, k) * C(13, n - k), worked out by hand.
    QTest::newRow("20 com 5") << 20 << 5 << 0u;
    QTest::newRow("20 com 6") << 20 << 6 << 0u;
    QTest::newRow("20 com 7") << 20 << 7 << 792u;
    QTest::newRow("19 com 5") << 19 << 5 << 0u;
    QTest::newRow("15 com 8") << 15 << 8 << 495u * 1716u;
    QTest::newRow("15 com 12") << 15 << 12 << 286u;
    QTest::newRow("15 com 13") << 15 << 13 << 0u;
    QTest::newRow("15 com -1") << 15 << -1 << 0u;
    QTest::newRow("0 com 0") << 0 << 0 << 1u;
    QTest::newRow("25 com 12") << 25 << 12 << 1u;
    QTest::newRow("25 com 11") << 25 << 11 << 0u;
}

void TesteSorteiosAnteriores::numeracao_grupos_vazios() {
    QFETCH(int, n);
    QFETCH(int, pares);
    QFETCH(uint, quantidade);
    QCOMPARE(NumeracaoConjuntos(n).quantidade(pares), quantidade);
}

void TesteSorteiosAnteriores::numeracao_tamanho_invalido_data() {
    QTest::addColumn<int>("n");
    QTest::newRow("-1") << -1;
    QTest::newRow("26") << 26;
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min();
}

void TesteSorteiosAnteriores::numeracao_tamanho_invalido() {
    QFETCH(int, n);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NumeracaoConjuntos{n});
}

void TesteSorteiosAnteriores::conjunto_vazio() {
    const ConjuntoMascaras conjunto;
    QVERIFY(conjunto.empty());
    QCOMPARE(conjunto.size(), std::size_t{0});
    QVERIFY(conjunto.begin() == conjunto.end());
    for (const Mascara m : {0u, 1u, 0x7FFFu, 0x1FFFFFFu, 0xFFFFFFFFu}) {
        QVERIFY(!conjunto.contains(m));
    }
    for (int n = 0; n <= 25; ++n) {
        QVERIFY(!conjunto.contem(n, 0));
        QVERIFY(!conjunto.contem(n, NumeracaoConjuntos(n).total() - 1));
    }
    QVERIFY(conjunto == ConjuntoMascaras{});
}

void TesteSorteiosAnteriores::um_membro_data() {
    QTest::addColumn<uint>("mascara");
    const NumeracaoConjuntos quinze(15);
    QTest::newRow("nenhuma dezena") << 0u;
    QTest::newRow("as 25") << 0x1FFFFFFu;
    QTest::newRow("só a 1") << 1u;
    QTest::newRow("só a 25") << (1u << 24);
    QTest::newRow("só a 24") << (1u << 23);
    QTest::newRow("1 a 15") << 0x7FFFu;
    QTest::newRow("11 a 25") << 0x1FFFC00u;
    QTest::newRow("quinze, o primeiro número") << quinze.conjunto(0);
    QTest::newRow("quinze, o último número") << quinze.conjunto(quinze.total() - 1);
    QTest::newRow("quinze, fim de uma palavra") << quinze.conjunto(63);
    QTest::newRow("quinze, começo da seguinte") << quinze.conjunto(64);
    QTest::newRow("doze, o último número") << NumeracaoConjuntos(12).conjunto(5200299);
}

void TesteSorteiosAnteriores::um_membro() {
    QFETCH(uint, mascara);
    const int n = std::popcount(mascara);
    const NumeracaoConjuntos numeracao(n);
    const std::uint32_t numero = numeracao.numero(mascara);
    ConjuntoMascaras conjunto;
    QVERIFY(conjunto.insert(mascara));
    QVERIFY(!conjunto.insert(mascara));
    QCOMPARE(conjunto.size(), std::size_t{1});
    QVERIFY(!conjunto.empty());
    QVERIFY(conjunto.contains(mascara));
    QVERIFY(conjunto.contem(n, numero));
    // Its neighbours in the numbering, and the same mask with a bit past the 25th, are not in.
    if (numero > 0) {
        QVERIFY(!conjunto.contem(n, numero - 1));
        QVERIFY(!conjunto.contains(numeracao.conjunto(numero - 1)));
    }
    if (numero + 1 < numeracao.total()) {
        QVERIFY(!conjunto.contem(n, numero + 1));
        QVERIFY(!conjunto.contains(numeracao.conjunto(numero + 1)));
    }
    QVERIFY(!conjunto.contains(mascara | (1u << 25)));
    QVERIFY(!conjunto.contains(mascara ^ 1u));
    QCOMPARE(membros(conjunto), std::set<Mascara>{mascara});
    QCOMPARE(*conjunto.begin(), Mascara{mascara});
    QVERIFY(conjunto != ConjuntoMascaras{});
}

void TesteSorteiosAnteriores::mascara_larga_demais_data() {
    QTest::addColumn<uint>("mascara");
    QTest::newRow("bit 26") << (1u << 25);
    QTest::newRow("quinze e o bit 32") << (0x7FFFu | (1u << 31));
    QTest::newRow("todos os bits") << 0xFFFFFFFFu;
}

void TesteSorteiosAnteriores::mascara_larga_demais() {
    QFETCH(uint, mascara);
    ConjuntoMascaras conjunto;
    conjunto.insert(0x7FFFu);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, conjunto.insert(mascara));
    QVERIFY(!conjunto.contains(mascara));
    QCOMPARE(conjunto.size(), std::size_t{1});
    QCOMPARE(membros(conjunto), std::set<Mascara>{0x7FFFu});
}

void TesteSorteiosAnteriores::igual_ao_conjunto_padrao() {
    // Sets of every size, most of them of 15 numbers as in a history, with repeats.
    std::mt19937_64 motor(515);
    std::uniform_int_distribution<int> tamanho(0, 40);
    std::vector<Mascara> mascaras;
    while (mascaras.size() < 30000) {
        const int t = tamanho(motor);
        const int n = t > 25 ? 15 : t;
        const NumeracaoConjuntos numeracao(n);
        const Mascara m = numeracao.conjunto(
            std::uniform_int_distribution<std::uint32_t>(0, numeracao.total() - 1)(motor));
        mascaras.push_back(m);
        if (mascaras.size() % 7 == 0) {
            mascaras.push_back(m);
        }
    }
    ConjuntoMascaras conjunto;
    std::unordered_set<Mascara> padrao;
    for (const Mascara m : mascaras) {
        QCOMPARE(conjunto.insert(m), padrao.insert(m).second);
    }
    QCOMPARE(conjunto.size(), padrao.size());
    QCOMPARE(membros(conjunto), std::set<Mascara>(padrao.begin(), padrao.end()));
    std::uniform_int_distribution<Mascara> qualquer(0, 0x1FFFFFFu);
    for (int i = 0; i < 100000; ++i) {
        const Mascara m = qualquer(motor);
        QCOMPARE(conjunto.contains(m), padrao.contains(m));
    }

    // The same members in another order make an equal set; one more makes it differ.
    ConjuntoMascaras ao_contrario;
    for (auto it = mascaras.rbegin(); it != mascaras.rend(); ++it) {
        ao_contrario.insert(*it);
    }
    QVERIFY(ao_contrario == conjunto);
    Mascara fora = 0;
    while (padrao.contains(fora)) {
        ++fora;
    }
    ao_contrario.insert(fora);
    QVERIFY(ao_contrario != conjunto);
}

QTEST_GUILESS_MAIN(TesteSorteiosAnteriores)
#include "tst_sorteios_anteriores.moc"
