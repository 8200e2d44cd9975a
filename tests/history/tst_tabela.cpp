#include "apoio_qt.h"
#include "history/numeros.h"
#include "history/regras.h"
#include "history/tabela.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using quinzola::Celula;
using quinzola::TabelaHistorico;

Q_DECLARE_METATYPE(quinzola::Celula)
Q_DECLARE_METATYPE(std::vector<quinzola::Celula>)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::optional<std::string>)
Q_DECLARE_METATYPE(std::optional<uint>)

namespace {

QString descrever(const std::optional<std::string>& valor) {
    return valor ? QString::fromStdString(*valor) : QStringLiteral("<nada>");
}

std::vector<std::string> nomes_numerados(const char* prefixo, int de, int ate) {
    std::vector<std::string> nomes;
    for (int i = de; i <= ate; ++i) {
        nomes.push_back(prefixo + std::to_string(i));
    }
    return nomes;
}

TabelaHistorico tabela_com_colunas(std::vector<std::string> colunas) {
    TabelaHistorico tabela;
    tabela.colunas = std::move(colunas);
    return tabela;
}

// One row of cells under columns c0, c1, ...
TabelaHistorico tabela_de_linha(std::vector<Celula> celulas) {
    TabelaHistorico tabela;
    for (std::size_t i = 0; i < celulas.size(); ++i) {
        tabela.colunas.push_back("c" + std::to_string(i));
    }
    tabela.linhas.push_back(std::move(celulas));
    return tabela;
}

std::vector<std::size_t> todas(std::size_t n) {
    std::vector<std::size_t> indices(n);
    for (std::size_t i = 0; i < n; ++i) {
        indices[i] = i;
    }
    return indices;
}

// The reading of one row of the given cells, every one under a number column.
quinzola::DezenasDaLinha ler_linha(const std::vector<Celula>& celulas) {
    quinzola::DezenasDaLinha dezenas;
    quinzola::ler_dezenas(celulas, todas(celulas.size()), dezenas);
    return dezenas;
}

} // namespace

class TesteTabela : public QObject {
    Q_OBJECT

private slots:
    void deteccao_colunas_data();
    void deteccao_colunas();
    void indices_colunas_repetidas();
    void ler_decimal_data();
    void ler_decimal();
    void leitura_numerica_data();
    void leitura_numerica();
    void dezenas_sorteadas_data();
    void dezenas_sorteadas();
    void conjunto_exato_data();
    void conjunto_exato();
    void celulas_numero();
    void linha_curta();
    void leitor_reaproveitado();
    void numero_concurso_data();
    void numero_concurso();
    void inteiro_canonico_texto_data();
    void inteiro_canonico_texto();
    void inteiro_canonico_numero_data();
    void inteiro_canonico_numero();
    void texto_inteiro();
    void ler_decimal_fora_do_alcance_data();
    void ler_decimal_fora_do_alcance();
    void combinacoes_data();
    void combinacoes();
    void rotulo_por_posicao_ou_dado();
};

void TesteTabela::deteccao_colunas_data() {
    QTest::addColumn<std::vector<std::string>>("colunas");
    QTest::addColumn<std::vector<std::string>>("esperadas");

    auto oficial = std::vector<std::string>{"Concurso", "Data Sorteio"};
    for (const auto& nome : nomes_numerados("Bola", 1, 15)) {
        oficial.push_back(nome);
    }
    oficial.push_back("Ganhadores 15 acertos");
    oficial.push_back("Cidade / UF");
    QTest::newRow("Bola1..Bola15") << oficial << nomes_numerados("Bola", 1, 15);

    QTest::newRow("caixa misturada")
        << std::vector<std::string>{"Concurso", "BOLA 1", "x", "bOlA2", "bolada", "Data"}
        << std::vector<std::string>{"BOLA 1", "bOlA2", "bolada"};
    QTest::newRow("dezena") << std::vector<std::string>{"Concurso", "Data", "Dezena 1", "dezena2",
                                                        "DEZENAS"}
                            << std::vector<std::string>{"Dezena 1", "dezena2", "DEZENAS"};
    QTest::newRow("bola e dezena na ordem da tabela")
        << std::vector<std::string>{"dezena_a", "Bola_b", "c", "Dezena_d"}
        << std::vector<std::string>{"dezena_a", "Bola_b", "Dezena_d"};

    QTest::newRow("nenhuma: 3a a 17a de 20")
        << nomes_numerados("c", 0, 19) << nomes_numerados("c", 2, 16);
    QTest::newRow("nenhuma: 17 colunas")
        << nomes_numerados("c", 0, 16) << nomes_numerados("c", 2, 16);
    QTest::newRow("nenhuma: 5 colunas") << nomes_numerados("c", 0, 4) << nomes_numerados("c", 2, 4);
    QTest::newRow("nenhuma: 3 colunas") << nomes_numerados("c", 0, 2) << nomes_numerados("c", 2, 2);
    QTest::newRow("nenhuma: 2 colunas") << nomes_numerados("c", 0, 1) << std::vector<std::string>{};
    QTest::newRow("nenhuma: 1 coluna") << nomes_numerados("c", 0, 0) << std::vector<std::string>{};
    QTest::newRow("sem colunas") << std::vector<std::string>{} << std::vector<std::string>{};
    QTest::newRow("acentos não contam") << std::vector<std::string>{"a", "b", "BÓLA", "dézena"}
                                        << std::vector<std::string>{"BÓLA", "dézena"};
}

void TesteTabela::deteccao_colunas() {
    QFETCH(std::vector<std::string>, colunas);
    QFETCH(std::vector<std::string>, esperadas);
    QCOMPARE(lista(quinzola::detectar_colunas(tabela_com_colunas(colunas))), lista(esperadas));
}

void TesteTabela::indices_colunas_repetidas() {
    const auto tabela = tabela_com_colunas({"a", "Bola", "b", "Bola", "c"});
    const auto indices = quinzola::indices_colunas(tabela, {"Bola", "Bola", "c", "zzz"});
    QCOMPARE(indices, (std::vector<std::size_t>{1, 3, 4}));
}

void TesteTabela::ler_decimal_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<std::optional<double>>("esperado");
    const std::optional<double> nada;
    QTest::newRow("07") << "07" << std::optional<double>(7);
    QTest::newRow("brancos") << " 5 " << std::optional<double>(5);
    QTest::newRow("tab e quebra") << "\t7\n" << std::optional<double>(7);
    QTest::newRow("5.0") << "5.0" << std::optional<double>(5);
    QTest::newRow("-3") << "-3" << std::optional<double>(-3);
    QTest::newRow("+4") << "+4" << std::optional<double>(4);
    QTest::newRow("1e3") << "1e3" << std::optional<double>(1000);
    QTest::newRow("2.5E-1") << "2.5E-1" << std::optional<double>(0.25);
    QTest::newRow(".5") << ".5" << std::optional<double>(0.5);
    QTest::newRow("5.") << "5." << std::optional<double>(5);
    QTest::newRow("abc") << "abc" << nada;
    QTest::newRow("vazio") << "" << nada;
    QTest::newRow("só brancos") << "   " << nada;
    QTest::newRow("5,0") << "5,0" << nada;
    QTest::newRow("1.2.3") << "1.2.3" << nada;
    QTest::newRow("sinal só") << "-" << nada;
    QTest::newRow("ponto só") << "." << nada;
    QTest::newRow("e3") << "e3" << nada;
    QTest::newRow("1e") << "1e" << nada;
    QTest::newRow("1e+") << "1e+" << nada;
    QTest::newRow("0x10") << "0x10" << nada;
    QTest::newRow("nan") << "nan" << nada;
    QTest::newRow("inf") << "inf" << nada;
    QTest::newRow("5 5") << "5 5" << nada;
    QTest::newRow("--5") << "--5" << nada;
    QTest::newRow("R$5") << "R$5" << nada;
}

void TesteTabela::ler_decimal() {
    QFETCH(QString, texto);
    QFETCH(std::optional<double>, esperado);
    const auto lido = quinzola::ler_decimal(texto.toStdString());
    QCOMPARE(lido.has_value(), esperado.has_value());
    if (esperado) {
        QCOMPARE(*lido, *esperado);
    }
}

void TesteTabela::leitura_numerica_data() {
    QTest::addColumn<Celula>("celula");
    QTest::addColumn<std::optional<double>>("esperado");
    QTest::newRow("número") << Celula(7.5) << std::optional<double>(7.5);
    QTest::newRow("texto 07") << Celula(std::string("07")) << std::optional<double>(7);
    QTest::newRow("texto abc") << Celula(std::string("abc")) << std::optional<double>();
    QTest::newRow("ausente") << Celula() << std::optional<double>();
}

void TesteTabela::leitura_numerica() {
    QFETCH(Celula, celula);
    QFETCH(std::optional<double>, esperado);
    QCOMPARE(quinzola::leitura_numerica(celula), esperado);
}

void TesteTabela::dezenas_sorteadas_data() {
    QTest::addColumn<std::vector<Celula>>("celulas");
    QTest::addColumn<std::vector<double>>("esperadas");

    std::vector<Celula> quinze;
    std::vector<double> um_a_quinze;
    for (int i = 1; i <= 15; ++i) {
        quinze.emplace_back(static_cast<double>(i));
        um_a_quinze.push_back(i);
    }
    QTest::newRow("15 números") << quinze << um_a_quinze;

    auto com_ausente = quinze;
    com_ausente[4] = std::monostate{};
    auto catorze = um_a_quinze;
    catorze.erase(catorze.begin() + 4);
    QTest::newRow("uma ausente: 14") << com_ausente << catorze;

    auto com_texto = quinze;
    com_texto[6] = std::string("07");
    QTest::newRow("texto 07 conta") << com_texto << um_a_quinze;

    auto com_lixo = quinze;
    com_lixo[0] = std::string("x");
    QTest::newRow("texto não numérico fora")
        << com_lixo << std::vector<double>(um_a_quinze.begin() + 1, um_a_quinze.end());

    QTest::newRow("repetidas por valor")
        << std::vector<Celula>{3.0, std::string("3"), std::string(" 3.0 "), 4.0}
        << std::vector<double>{3, 4};
}

void TesteTabela::dezenas_sorteadas() {
    QFETCH(std::vector<Celula>, celulas);
    QFETCH(std::vector<double>, esperadas);
    const auto dezenas = ler_linha(celulas);
    auto lidas = dezenas.lidas;
    std::sort(lidas.begin(), lidas.end());
    lidas.erase(std::unique(lidas.begin(), lidas.end()), lidas.end());
    QCOMPARE(lidas, esperadas);
    // Every case here draws whole numbers of 1..25 only.
    quinzola::Mascara mascara = 0;
    for (const double d : esperadas) {
        mascara |= quinzola::Mascara{1} << (static_cast<int>(d) - 1);
    }
    QCOMPARE(dezenas.sorteadas, mascara);
}

void TesteTabela::conjunto_exato_data() {
    QTest::addColumn<std::vector<Celula>>("celulas");
    QTest::addColumn<std::optional<uint>>("exatas");
    const std::optional<uint> nenhum;
    QTest::newRow("5 e 5.0") << std::vector<Celula>{5.0, 5.0000} << std::optional<uint>(0x10);
    QTest::newRow("5 e 6") << std::vector<Celula>{5.0, 6.0} << std::optional<uint>(0x30);
    QTest::newRow("5 e 5.5") << std::vector<Celula>{5.0, 5.5} << nenhum;
    QTest::newRow("texto 5 e 5") << std::vector<Celula>{std::string("5"), 5.0} << nenhum;
    QTest::newRow("5 e texto 5") << std::vector<Celula>{5.0, std::string("5")} << nenhum;
    QTest::newRow("texto 07") << std::vector<Celula>{std::string("07")} << nenhum;
    QTest::newRow("textos iguais")
        << std::vector<Celula>{std::string("a"), std::string("a")} << nenhum;
    QTest::newRow("ausentes") << std::vector<Celula>{Celula(), Celula()} << nenhum;
    QTest::newRow("ausente e 5") << std::vector<Celula>{Celula(), 5.0} << nenhum;
    QTest::newRow("0") << std::vector<Celula>{0.0, 5.0} << nenhum;
    QTest::newRow("26") << std::vector<Celula>{26.0, 5.0} << nenhum;
    QTest::newRow("1 e 25") << std::vector<Celula>{25.0, 1.0} << std::optional<uint>(0x1000001);
    QTest::newRow("NaN") << std::vector<Celula>{std::nan(""), 5.0} << nenhum;
}

void TesteTabela::conjunto_exato() {
    QFETCH(std::vector<Celula>, celulas);
    QFETCH(std::optional<uint>, exatas);
    const auto dezenas = ler_linha(celulas);
    QCOMPARE(dezenas.exatas.has_value(), exatas.has_value());
    if (exatas) {
        QCOMPARE(*dezenas.exatas, quinzola::Mascara{*exatas});
    }
}

void TesteTabela::celulas_numero() {
    const auto dezenas =
        ler_linha({5.0, 5.0, std::string("07"), std::string("07"), Celula(), Celula(), 9.0});
    // The texts read as 7 for the drawn numbers, but as number cells they equal no bet.
    QVERIFY(!dezenas.exatas);
    QCOMPARE(dezenas.sorteadas, quinzola::Mascara{(1u << 4) | (1u << 6) | (1u << 8)});
    // Every cell that reads counts once, repeats included.
    QCOMPARE(dezenas.lidas, (std::vector<double>{5, 5, 7, 7, 9}));
    QVERIFY(!dezenas.inteiras_fora_da_faixa);
}

void TesteTabela::linha_curta() {
    // A row without its last cells: those cells are missing, so the row equals no bet.
    const auto tabela = tabela_de_linha({1.0, 2.0});
    quinzola::DezenasDaLinha dezenas;
    quinzola::ler_dezenas(tabela.linhas[0], todas(3), dezenas);
    QCOMPARE(dezenas.lidas, (std::vector<double>{1, 2}));
    QCOMPARE(dezenas.sorteadas, quinzola::Mascara{0x3});
    QVERIFY(!dezenas.exatas);
    quinzola::ler_dezenas(tabela.linhas[0], todas(2), dezenas);
    QCOMPARE(dezenas.exatas, std::optional<quinzola::Mascara>(0x3));
}

void TesteTabela::leitor_reaproveitado() {
    // One DezenasDaLinha read row after row keeps nothing of the row before.
    TabelaHistorico tabela;
    tabela.colunas = {"a", "b", "c"};
    tabela.linhas = {{30.0, 2.5, std::string("x")}, {3.0, 4.0, 5.0}, {Celula(), 1.0, -7.0}};
    quinzola::DezenasDaLinha dezenas;
    quinzola::ler_dezenas(tabela.linhas[0], todas(3), dezenas);
    QCOMPARE(dezenas.lidas, (std::vector<double>{30, 2.5}));
    QCOMPARE(dezenas.sorteadas, quinzola::Mascara{0});
    QVERIFY(dezenas.inteiras_fora_da_faixa);
    QVERIFY(!dezenas.exatas);
    quinzola::ler_dezenas(tabela.linhas[1], todas(3), dezenas);
    QCOMPARE(dezenas.lidas, (std::vector<double>{3, 4, 5}));
    QCOMPARE(dezenas.sorteadas, quinzola::Mascara{0x1C});
    QVERIFY(!dezenas.inteiras_fora_da_faixa);
    QCOMPARE(dezenas.exatas, std::optional<quinzola::Mascara>(0x1C));
    quinzola::ler_dezenas(tabela.linhas[2], todas(3), dezenas);
    QCOMPARE(dezenas.lidas, (std::vector<double>{1, -7}));
    QCOMPARE(dezenas.sorteadas, quinzola::Mascara{0x1});
    QVERIFY(dezenas.inteiras_fora_da_faixa);
    QVERIFY(!dezenas.exatas);
}

void TesteTabela::numero_concurso_data() {
    QTest::addColumn<std::vector<std::string>>("colunas");
    QTest::addColumn<Celula>("celula");
    QTest::addColumn<Celula>("esperado");
    QTest::addColumn<std::optional<std::string>>("inteiro");

    const std::vector<std::string> exata{"x", "concurso", "Bola1"};
    const std::vector<std::string> maiuscula{"x", "Concurso", "Bola1"};
    const std::optional<std::string> nada;
    QTest::newRow("número") << exata << Celula(42.0) << Celula(42.0)
                            << std::optional<std::string>("42");
    QTest::newRow("texto 0042") << exata << Celula(std::string("0042"))
                                << Celula(std::string("0042")) << std::optional<std::string>("42");
    QTest::newRow("12.7 perde a fração")
        << exata << Celula(12.7) << Celula(12.7) << std::optional<std::string>("12");
    QTest::newRow("-0.5 dá 0") << exata << Celula(-0.5) << Celula(-0.5)
                               << std::optional<std::string>("0");
    QTest::newRow("texto abc") << exata << Celula(std::string("abc")) << Celula(std::string("abc"))
                               << nada;
    QTest::newRow("texto 12.0") << exata << Celula(std::string("12.0"))
                                << Celula(std::string("12.0")) << nada;
    QTest::newRow("ausente") << exata << Celula() << Celula() << nada;
    QTest::newRow("infinito") << exata << Celula(HUGE_VAL) << Celula(HUGE_VAL) << nada;
    // Row 3 of the table below: "Concurso" is not "concurso", so the label decides.
    QTest::newRow("Concurso só: rótulo")
        << maiuscula << Celula(42.0) << Celula(3.0) << std::optional<std::string>("3");
    QTest::newRow("sem coluna: rótulo") << std::vector<std::string>{"x", "y", "z"} << Celula(42.0)
                                        << Celula(3.0) << std::optional<std::string>("3");
}

void TesteTabela::numero_concurso() {
    QFETCH(std::vector<std::string>, colunas);
    QFETCH(Celula, celula);
    QFETCH(Celula, esperado);
    QFETCH(std::optional<std::string>, inteiro);
    TabelaHistorico tabela;
    tabela.colunas = colunas;
    for (int i = 0; i < 4; ++i) {
        tabela.linhas.push_back({std::string("x"), i == 3 ? celula : Celula(99.0), 1.0});
    }
    const Celula lido = quinzola::numero_concurso(tabela, 3, quinzola::coluna_concurso(tabela));
    QVERIFY2(lido == esperado, qPrintable(descrever(lido) + " != " + descrever(esperado)));
    const auto lido_inteiro =
        quinzola::numero_concurso_inteiro(tabela, 3, quinzola::coluna_concurso(tabela));
    QCOMPARE(descrever(lido_inteiro), descrever(inteiro));
}

void TesteTabela::inteiro_canonico_texto_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<std::optional<std::string>>("esperado");
    const std::optional<std::string> nada;
    const std::string cem_digitos = "1" + std::string(99, '7');
    QTest::newRow("-0") << "-0" << std::optional<std::string>("0");
    QTest::newRow("+007") << "+007" << std::optional<std::string>("7");
    QTest::newRow("00") << "00" << std::optional<std::string>("0");
    QTest::newRow("-12") << "-12" << std::optional<std::string>("-12");
    QTest::newRow("-0012") << "-0012" << std::optional<std::string>("-12");
    QTest::newRow("brancos") << " 12 " << std::optional<std::string>("12");
    QTest::newRow("100 dígitos") << QString::fromStdString(cem_digitos)
                                 << std::optional<std::string>(cem_digitos);
    QTest::newRow("zeros e 100 dígitos")
        << QString::fromStdString("000" + cem_digitos) << std::optional<std::string>(cem_digitos);
    QTest::newRow("1.0") << "1.0" << nada;
    QTest::newRow("1e3") << "1e3" << nada;
    QTest::newRow("vazio") << "" << nada;
    QTest::newRow("sinal só") << "-" << nada;
    QTest::newRow("abc") << "abc" << nada;
    QTest::newRow("1 2") << "1 2" << nada;
    QTest::newRow("+-1") << "+-1" << nada;
}

void TesteTabela::inteiro_canonico_texto() {
    QFETCH(QString, texto);
    QFETCH(std::optional<std::string>, esperado);
    QCOMPARE(descrever(quinzola::inteiro_canonico_texto(texto.toStdString())), descrever(esperado));
}

void TesteTabela::inteiro_canonico_numero_data() {
    QTest::addColumn<double>("numero");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("42") << 42.0 << "42";
    QTest::newRow("-0.0") << -0.0 << "0";
    QTest::newRow("-7.9") << -7.9 << "-7";
    QTest::newRow("1e20") << 1e20 << "100000000000000000000";
    QTest::newRow("nan") << std::nan("") << "<nada>";
    QTest::newRow("-inf") << -HUGE_VAL << "<nada>";
}

void TesteTabela::inteiro_canonico_numero() {
    QFETCH(double, numero);
    QFETCH(QString, esperado);
    QCOMPARE(descrever(quinzola::inteiro_canonico(Celula(numero))), esperado);
}

void TesteTabela::texto_inteiro() {
    QCOMPARE(QString::fromStdString(quinzola::texto_inteiro(3.0)), QStringLiteral("3"));
    QCOMPARE(QString::fromStdString(quinzola::texto_inteiro(-12.0)), QStringLiteral("-12"));
    QCOMPARE(QString::fromStdString(quinzola::texto_inteiro(-0.0)), QStringLiteral("0"));
    QCOMPARE(QString::fromStdString(quinzola::texto_inteiro(1e20)),
             QStringLiteral("100000000000000000000"));
}

void TesteTabela::ler_decimal_fora_do_alcance_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("esperado");
    const double infinito = std::numeric_limits<double>::infinity();
    // Too large reads as infinity and too small as zero, each keeping its sign.
    QTest::newRow("1e400") << "1e400" << infinito;
    QTest::newRow("-1e400") << "-1e400" << -infinito;
    QTest::newRow("+1e400") << "+1e400" << infinito;
    QTest::newRow("1e-400") << "1e-400" << 0.0;
    QTest::newRow("-1e-400") << "-1e-400" << -0.0;
}

void TesteTabela::ler_decimal_fora_do_alcance() {
    QFETCH(QString, texto);
    QFETCH(double, esperado);
    const auto lido = quinzola::ler_decimal(texto.toStdString());
    QVERIFY(lido.has_value());
    QCOMPARE(*lido, esperado);
    QCOMPARE(std::signbit(*lido), std::signbit(esperado));
}

void TesteTabela::combinacoes_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<qulonglong>("esperado");
    // The draws of the game, the ones a bet of 20 covers, and choices that hold nothing.
    QTest::newRow("C(25, 15)") << 25 << 15 << qulonglong{3268760};
    QTest::newRow("C(20, 15)") << 20 << 15 << qulonglong{15504};
    QTest::newRow("C(15, 15)") << 15 << 15 << qulonglong{1};
    QTest::newRow("C(13, 6)") << 13 << 6 << qulonglong{1716};
    QTest::newRow("C(62, 31)") << 62 << 31 << qulonglong{465428353255261088};
    QTest::newRow("C(14, 15)") << 14 << 15 << qulonglong{0};
    QTest::newRow("C(5, -1)") << 5 << -1 << qulonglong{0};
}

void TesteTabela::combinacoes() {
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(qulonglong, esperado);
    QCOMPARE(qulonglong{quinzola::combinacoes(n, k)}, esperado);
}

void TesteTabela::rotulo_por_posicao_ou_dado() {
    TabelaHistorico tabela;
    tabela.colunas = {"a"};
    tabela.linhas = {{1.0}, {2.0}, {3.0}};
    QCOMPARE(tabela.num_linhas(), std::size_t{3});
    QCOMPARE(tabela.rotulo(2), 2LL);
    tabela.rotulos = std::vector<long long>{100, 200, 300};
    QCOMPARE(tabela.rotulo(2), 300LL);
    QCOMPARE(
        std::get<double>(quinzola::numero_concurso(tabela, 1, quinzola::coluna_concurso(tabela))),
        200.0);
}

QTEST_APPLESS_MAIN(TesteTabela)
#include "tst_tabela.moc"
