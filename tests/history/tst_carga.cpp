#include "apoio_qt.h"
#include "historicos.h"
#include "history/carga.h"
#include "history/contagem.h"
#include "history/fonte_resultados.h"
#include "history/numeros.h"
#include "history/xlsx/leitor_xlsx.h"
#include "planilhas_teste.h"

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Lets the stage pass through addColumn and QFETCH, which carry values by metatype. The macro
// belongs at global scope, outside any namespace.
Q_DECLARE_METATYPE(quinzola::EtapaCarga)

using quinzola::CargaFalha;
using quinzola::CargaSucesso;
using quinzola::Celula;
using quinzola::TabelaHistorico;

using Linhas = std::vector<std::vector<quinzola::Celula>>;
Q_DECLARE_METATYPE(Linhas)

namespace {

// "Concurso" (999 in every row, never a number column) then Bola1..BolaN.
TabelaHistorico tabela_de_bolas(const Linhas& linhas) {
    TabelaHistorico tabela;
    tabela.colunas.push_back("Concurso");
    // The first row alone decides how many Bola columns exist; cells beyond that width in later
    // rows would have no column name.
    const std::size_t largura = linhas.empty() ? 0 : linhas.front().size();
    for (std::size_t i = 1; i <= largura; ++i) {
        tabela.colunas.push_back("Bola" + std::to_string(i));
    }
    for (const auto& linha : linhas) {
        // If Concurso were ever taken for a number column, 999 would be counted once per row and
        // show up in the expected lists.
        std::vector<Celula> celulas{999.0};
        celulas.insert(celulas.end(), linha.begin(), linha.end());
        tabela.linhas.push_back(std::move(celulas));
    }
    return tabela;
}

// 250 draws where 20 comes in every one, 10 in 240, 25 in 230, 11 in 220 and 13 in 210; the
// others fill the remaining places in turn (about 140 each), with a missing cell now and then.
TabelaHistorico tabela_de_250() {
    // The twenty numbers of 1..25 that are not among the five favoured ones, so filling a row
    // never repeats 20, 10, 25, 11 or 13.
    const std::vector<int> outras{1,  2,  3,  4,  5,  6,  7,  8,  9,  12,
                                  14, 15, 16, 17, 18, 19, 21, 22, 23, 24};
    Linhas linhas;
    // Runs on across rows instead of restarting, which spreads the fillers evenly. A row takes at
    // most 14 in sequence from a cycle of 20, so none repeats within a row.
    std::size_t vez = 0;
    for (int i = 0; i < 250; ++i) {
        std::vector<Celula> linha{20.0};
        for (const auto& [dezena, limite] :
             std::vector<std::pair<int, int>>{{10, 240}, {25, 230}, {11, 220}, {13, 210}}) {
            // Row i holds the number while i is below its limit: rows 0 to 209 carry all five
            // favoured numbers, and rows 240 to 249 only 20. Each limit is thus the exact count of
            // its number.
            if (i < limite) {
                linha.emplace_back(static_cast<double>(dezena));
            }
        }
        while (linha.size() < 15) {
            // Rows 7, 57, 107, 157 and 207 leave their last place missing, so the summary also
            // meets incomplete draws.
            if (i % 50 == 7 && linha.size() == 14) {
                linha.emplace_back(std::monostate{});
            } else {
                linha.emplace_back(static_cast<double>(outras[vez++ % outras.size()]));
            }
        }
        linhas.push_back(std::move(linha));
    }
    return tabela_de_bolas(linhas);
}

// A source whose outcome is the given action, run afresh on every call, so one object can serve
// two loads. It ignores the stop token; a test that wants a stop noticed inside the source must
// pass a Parada to the reader in its action.
class FonteFalsa : public quinzola::FonteResultados {
public:
    explicit FonteFalsa(std::function<TabelaHistorico()> acao) : acao_(std::move(acao)) {}

    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token) override {
        // Counted before the action runs, so a call that ends in an exception still counts.
        ++chamadas;
        id_recebido = std::string(id_jogo);
        return acao_();
    }

    int chamadas = 0;
    std::string id_recebido;

private:
    std::function<TabelaHistorico()> acao_;
};

// The rules of a row's number cells written out literally, one cell at a time: the reference
// the production reader and the lookups built from it must agree with.
namespace modelo {

// Numbers by value; a text or a missing cell equals no number.
bool celulas_iguais(const Celula& a, const Celula& b) {
    // No text conversion here: the text "25" does not equal 25.0. A NaN equals nothing, itself
    // included.
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    return x && y && *x == *y;
}

// The numeric readings of the row's number cells, missing ones left out, as a set.
std::vector<double> dezenas_sorteadas(const std::vector<Celula>& linha,
                                      const std::vector<std::size_t>& colunas) {
    std::vector<double> valores;
    for (const std::size_t c : colunas) {
        if (c >= linha.size()) {
            continue;
        }
        const auto valor = quinzola::leitura_numerica(linha[c]);
        // Unlike celulas_iguais, this goes by the reading, so a text such as "07" counts as 7. NaN
        // has to be dropped first: std::find would never recognise a repeat of it, and it would
        // break the ordering std::sort requires.
        if (valor && !std::isnan(*valor) &&
            std::find(valores.begin(), valores.end(), *valor) == valores.end()) {
            valores.push_back(*valor);
        }
    }
    std::sort(valores.begin(), valores.end());
    return valores;
}

// The row's number cells unchanged, as a set; a cell past the row's end is missing.
std::vector<Celula> celulas_numero(const std::vector<Celula>& linha,
                                   const std::vector<std::size_t>& colunas) {
    std::vector<Celula> conjunto;
    for (const std::size_t c : colunas) {
        const Celula celula = c < linha.size() ? linha[c] : Celula();
        // Missing cells and texts never equal anything, so each of them stays in the set, where it
        // later prevents a match with any bet.
        const bool repetida = std::any_of(conjunto.begin(), conjunto.end(), [&](const Celula& e) {
            return celulas_iguais(e, celula);
        });
        if (!repetida) {
            conjunto.push_back(celula);
        }
    }
    return conjunto;
}

// Set equality under the comparison above.
bool iguala_jogo(const std::vector<Celula>& conjunto, const std::vector<int>& jogo) {
    const auto contem = [](const std::vector<Celula>& celulas, const Celula& procurada) {
        return std::any_of(celulas.begin(), celulas.end(),
                           [&](const Celula& c) { return celulas_iguais(c, procurada); });
    };
    std::vector<Celula> do_jogo;
    for (const int d : jogo) {
        do_jogo.emplace_back(static_cast<double>(d));
    }
    // Inclusion is checked both ways. The first half fails when the row holds a text, a missing
    // cell or a number outside the bet; the second fails when the bet has a number the row lacks.
    // Repeated cells make no difference.
    return std::all_of(conjunto.begin(), conjunto.end(),
                       [&](const Celula& c) { return contem(do_jogo, c); }) &&
           std::all_of(do_jogo.begin(), do_jogo.end(),
                       [&](const Celula& c) { return contem(conjunto, c); });
}

// Every reading of every number cell, row after row, its fraction dropped, counted; the five
// most frequent first, the smaller number first among ties.
QStringList frequentes(const TabelaHistorico& tabela, const std::vector<std::size_t>& colunas) {
    // Keys are kept in ascending order, which the tie rule below depends on.
    std::map<double, int> contagem;
    for (const auto& linha : tabela.linhas) {
        for (const std::size_t c : colunas) {
            if (c >= linha.size()) {
                continue;
            }
            const auto valor = quinzola::leitura_numerica(linha[c]);
            if (valor && std::isfinite(*valor)) {
                // A number repeated within a row counts each time, unlike in the set of drawn
                // numbers. Adding 0.0 turns the negative zero that truncating -0.5 gives into
                // plain zero, so no sign can reach the printed text.
                ++contagem[std::trunc(*valor) + 0.0];
            }
        }
    }
    std::vector<std::pair<double, int>> ordem(contagem.begin(), contagem.end());
    // The sort must be stable: equal counts keep the map's ascending order, which puts the smaller
    // number first.
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList cinco;
    for (std::size_t i = 0; i < ordem.size() && i < 5; ++i) {
        cinco << QString::fromStdString(quinzola::texto_inteiro(ordem[i].first));
    }
    return cinco;
}

} // namespace modelo

// Columns shared by the data functions of the table-driven tests. Names and types must match the
// QFETCH calls in tabela_da_linha_de_dados.
void colunas_de_tabela() {
    QTest::addColumn<QString>("tabela_tipo");
    QTest::addColumn<int>("num_linhas");
    QTest::addColumn<int>("semente");
}

// The table the current data row names: the 250 draws, or a random one of so many rows.
TabelaHistorico tabela_da_linha_de_dados() {
    // QFETCH reads the current data row, so this helper works only when called from a test whose
    // data function used colunas_de_tabela.
    QFETCH(QString, tabela_tipo);
    QFETCH(int, num_linhas);
    QFETCH(int, semente);
    const auto n = static_cast<std::size_t>(num_linhas);
    const auto s = static_cast<std::uint64_t>(semente);
    if (tabela_tipo == "250") {
        return tabela_de_250();
    }
    // The "250" table ignores size and seed; any name other than "250" and "ruidoso" gives the
    // plain random table.
    return tabela_tipo == "ruidoso" ? quinzola::teste::historico_ruidoso(n, s)
                                    : quinzola::teste::historico_aleatorio(n, s);
}

// Number d sets bit d - 1, so 1 to 15 give 0x7FFF. Numbers must start at 1, because 0 would shift
// by a negative amount.
quinzola::Mascara mascara_de(const std::vector<int>& jogo) {
    quinzola::Mascara mascara = 0;
    for (const int d : jogo) {
        mascara |= quinzola::Mascara{1} << (d - 1);
    }
    return mascara;
}

// One row per stage of a load, named as the player would name it.
void uma_linha_por_etapa() {
    QTest::addColumn<quinzola::EtapaCarga>("etapa");
    QTest::newRow("antes do download") << quinzola::EtapaCarga::DOWNLOAD;
    QTest::newRow("descompressão") << quinzola::EtapaCarga::DESCOMPRESSAO;
    QTest::newRow("leitura") << quinzola::EtapaCarga::LEITURA;
    QTest::newRow("detecção") << quinzola::EtapaCarga::DETECCAO;
    QTest::newRow("resumo e consultas") << quinzola::EtapaCarga::RESUMO;
}

} // namespace

class TesteCarga : public QObject {
    Q_OBJECT

private slots:
    void dezenas_frequentes_data();
    void dezenas_frequentes();
    void linhas_mais_curtas_que_as_colunas();
    void muitas_fora_da_faixa_data();
    void muitas_fora_da_faixa();
    void fora_da_faixa_decrescentes();
    void resumo_de_250_concursos();
    void carga_com_sucesso();
    void carga_sem_numeros_tem_sucesso();
    void carga_com_erro_da_fonte();
    void carga_com_outra_excecao();
    void carga_com_excecao_desconhecida();
    void sem_memoria_em_cada_etapa_data();
    void sem_memoria_em_cada_etapa();
    void carga_traz_consultas();
    void consultas_da_carga_data();
    void consultas_da_carga();
    void caminhos_iguais_ao_modelo_data();
    void caminhos_iguais_ao_modelo();
    void parada_em_cada_etapa_data();
    void parada_em_cada_etapa();
    void parada_vence_o_desfecho_da_fonte_data();
    void parada_vence_o_desfecho_da_fonte();
    void parada_depois_do_ultimo_passo_do_resumo();
    void valores_enormes_ficam_como_valores();
};

void TesteCarga::dezenas_frequentes_data() {
    QTest::addColumn<Linhas>("linhas");
    QTest::addColumn<QStringList>("esperadas");
    QTest::newRow("7.9 conta como 7") << Linhas{{7.9, 7.0, 3.0}} << QStringList{"7", "3"};
    QTest::newRow("-7.9 conta como -7") << Linhas{{-7.9, -7.0}} << QStringList{"-7"};
    QTest::newRow("empates: a menor primeiro")
        << Linhas{{5.0, 3.0, 9.0}, {9.0, 3.0, 5.0}} << QStringList{"3", "5", "9"};
    QTest::newRow("mais frequente primeiro")
        << Linhas{{1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}, {3.0, 4.0, 5.0}}
        << QStringList{"3", "2", "4", "1", "5"};
    QTest::newRow("só as cinco primeiras")
        << Linhas{{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}, {7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 8.0}}
        << QStringList{"2", "3", "4", "5", "6"};
    QTest::newRow("menos de cinco distintas")
        << Linhas{{4.0, 4.0}, {2.0, Celula()}} << QStringList{"4", "2"};
    QTest::newRow("texto 07 conta como 7")
        << Linhas{{std::string("07"), 7.0, 8.0}} << QStringList{"7", "8"};
    QTest::newRow("sem números") << Linhas{{std::string("abc"), Celula()},
                                           {Celula(), std::string("")}}
                                 << QStringList{};
    QTest::newRow("tabela vazia") << Linhas{} << QStringList{};
    // Numbers outside 1..25 are counted apart; a tie with one inside still puts the smaller first.
    QTest::newRow("empate com uma fora da faixa")
        << Linhas{{26.0, 3.0}, {3.0, 26.0}} << QStringList{"3", "26"};
    QTest::newRow("fora da faixa, uma vez cada")
        << Linhas{{0.0, 26.0, 5.0}, {5.0, Celula()}} << QStringList{"5", "0", "26"};
    // 1e999 reads as infinity: no number a player could read, however often it comes.
    const double infinito = std::numeric_limits<double>::infinity();
    QTest::newRow("infinitos não contam")
        << Linhas{{std::string("1e999"), std::string("1e999"), infinito, 7.0},
                  {std::string("-1e999"), -infinito, infinito, std::string("1e999")}}
        << QStringList{"7"};
    QTest::newRow("NaN não conta") << Linhas{{std::numeric_limits<double>::quiet_NaN(), 30.0},
                                             {std::numeric_limits<double>::quiet_NaN(), Celula()}}
                                   << QStringList{"30"};
}

void TesteCarga::dezenas_frequentes() {
    QFETCH(Linhas, linhas);
    QFETCH(QStringList, esperadas);
    const auto tabela = tabela_de_bolas(linhas);
    QCOMPARE(
        lista(quinzola::resumir_historico(tabela, quinzola::detectar_colunas(tabela)).frequentes),
        esperadas);
}

void TesteCarga::linhas_mais_curtas_que_as_colunas() {
    // A source may deliver rows without their last cells; those cells count as missing.
    TabelaHistorico tabela;
    tabela.colunas = {"Bola1", "Bola2", "Bola3"};
    // Against three columns the rows have one, two and no cells. 4 occurs twice and 9 once, so
    // reading past a row's end must neither fail nor add a number.
    tabela.linhas = {{4.0}, {4.0, 9.0}, {}};
    // The parentheses around the expected list keep the comma inside its braces from splitting the
    // macro's arguments.
    QCOMPARE(
        lista(quinzola::resumir_historico(tabela, quinzola::detectar_colunas(tabela)).frequentes),
        (QStringList{"4", "9"}));
}

void TesteCarga::muitas_fora_da_faixa_data() {
    QTest::addColumn<int>("num_linhas");
    // 15 cells a row, all outside 1..25: the values are sorted in blocks of 65,536 and merged.
    QTest::newRow("dois blocos") << 5000;
    QTest::newRow("três blocos, o último sozinho") << 9000;
    QTest::newRow("quatro blocos, duas rodadas") << 15000;
}

void TesteCarga::muitas_fora_da_faixa() {
    // 0 in 8 cells of every row and 30 in 7, one row of 26 in every cell and one of fourteen 7s:
    // each value counted once over all blocks, never once per block.
    QFETCH(int, num_linhas);
    Linhas linhas;
    for (int r = 0; r < num_linhas; ++r) {
        std::vector<Celula> linha;
        for (int c = 0; c < 15; ++c) {
            linha.emplace_back(r == num_linhas / 2 ? 26.0 : c % 2 == 0 ? 0.0 : 30.0);
        }
        linhas.push_back(std::move(linha));
    }
    std::vector<Celula> de_sete(15, Celula(7.0));
    de_sete.back() = Celula();
    linhas.push_back(std::move(de_sete));
    const auto tabela = tabela_de_bolas(linhas);
    const auto resumo = quinzola::resumir_historico(tabela, quinzola::detectar_colunas(tabela));
    QCOMPARE(lista(resumo.frequentes), (QStringList{"0", "30", "26", "7"}));
}

void TesteCarga::fora_da_faixa_decrescentes() {
    // Over four blocks of 65,536 readings outside 1..25 and a part, from the largest down, so the
    // blocks hold different values: 95..45 a hundred times each, then 44 50,000 times, 43 52,500,
    // 42 55,000, 41 57,500 and 40 60,000. Each must be counted whole once the blocks are merged.
    std::vector<double> lidas;
    for (int valor = 95; valor >= 45; --valor) {
        lidas.insert(lidas.end(), 100, static_cast<double>(valor));
    }
    for (int valor = 44; valor >= 40; --valor) {
        lidas.insert(lidas.end(), static_cast<std::size_t>((64 - valor) * 2500),
                     static_cast<double>(valor));
    }
    quinzola::DezenasDaLinha dezenas;
    dezenas.lidas = std::move(lidas);
    quinzola::ContagemDezenas contagem;
    contagem.acrescentar(dezenas);
    QCOMPARE(lista(contagem.cinco_mais({})), (QStringList{"40", "41", "42", "43", "44"}));
}

void TesteCarga::resumo_de_250_concursos() {
    FonteFalsa fonte([] { return tabela_de_250(); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    // A failed QVERIFY returns from the test, so the lines after it never dereference a null
    // pointer.
    QVERIFY(sucesso);
    QCOMPARE(sucesso->num_linhas, std::size_t{250});
    // The counts are 250, 240, 230, 220 and 210, an order that differs from the numeric one, so
    // sorting by value would fail here.
    QCOMPARE(lista(sucesso->frequentes), (QStringList{"20", "10", "25", "11", "13"}));
}

void TesteCarga::carga_com_sucesso() {
    FonteFalsa fonte([] { return tabela_de_bolas({{1.0, 2.0}, {2.0, 3.0}}); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    QCOMPARE(fonte.chamadas, 1);
    QCOMPARE(QString::fromStdString(fonte.id_recebido), QStringLiteral("quinzola"));
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    QVERIFY(sucesso);
    // Concurso is left out of the number columns, yet the table handed on below still has all
    // three columns.
    QCOMPARE(lista(sucesso->colunas), (QStringList{"Bola1", "Bola2"}));
    QCOMPARE(lista(sucesso->frequentes), (QStringList{"2", "1", "3"}));
    QCOMPARE(sucesso->num_linhas, std::size_t{2});
    QCOMPARE(sucesso->historico.num_linhas(), std::size_t{2});
    QCOMPARE(sucesso->historico.colunas.size(), std::size_t{3});
}

void TesteCarga::carga_sem_numeros_tem_sucesso() {
    FonteFalsa fonte([] { return tabela_de_bolas({{std::string("x"), Celula()}}); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    QVERIFY(sucesso);
    // A table in which no number can be read is still a successful load, with an empty list and
    // its rows counted.
    QVERIFY(sucesso->frequentes.empty());
    QCOMPARE(sucesso->num_linhas, std::size_t{1});
}

void TesteCarga::carga_com_erro_da_fonte() {
    FonteFalsa fonte(
        []() -> TabelaHistorico { throw quinzola::ErroFonte("sem conexão com o servidor"); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* falha = std::get_if<CargaFalha>(&resultado);
    QVERIFY(falha);
    // The text of an ErroFonte reaches the player unchanged, unlike that of the other exceptions
    // tested below.
    QCOMPARE(QString::fromStdString(falha->mensagem), QStringLiteral("sem conexão com o servidor"));
}

void TesteCarga::carga_com_outra_excecao() {
    // A bug's or a library's text is English and means nothing to the player: never shown.
    FonteFalsa fonte([]() -> TabelaHistorico {
        std::vector<int> vazio;
        return {{std::to_string(vazio.at(3))}, {}, {}};
    });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* falha = std::get_if<CargaFalha>(&resultado);
    QVERIFY(falha);
    QCOMPARE(QString::fromStdString(falha->mensagem),
             QStringLiteral("falha inesperada do programa ao ler o histórico; tente de novo."));
}

void TesteCarga::carga_com_excecao_desconhecida() {
    FonteFalsa fonte([]() -> TabelaHistorico { throw 42; });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* falha = std::get_if<CargaFalha>(&resultado);
    QVERIFY(falha);
    QCOMPARE(QString::fromStdString(falha->mensagem),
             QStringLiteral("falha inesperada do programa ao ler o histórico; tente de novo."));
}

void TesteCarga::sem_memoria_em_cada_etapa_data() {
    uma_linha_por_etapa();
}

void TesteCarga::sem_memoria_em_cada_etapa() {
    QFETCH(quinzola::EtapaCarga, etapa);
    // The official workbook through the program's own reader; an allocation fails at the first
    // look of the chosen stage. The load ends in a failure that says so in Portuguese, and the
    // next load, with memory, succeeds.
    const std::string bytes = quinzola::teste::planilha_oficial(300);
    bool falhar = true;
    const auto ver = [&](quinzola::EtapaCarga vista) {
        if (falhar && vista == etapa) {
            falhar = false;
            throw std::bad_alloc();
        }
    };
    FonteFalsa fonte([&] {
        return quinzola::historico_da_planilha(std::string(bytes), quinzola::Parada({}, ver));
    });
    const auto resultado = quinzola::carregar_dados(fonte, quinzola::Parada({}, ver));
    const auto* falha = std::get_if<CargaFalha>(&resultado);
    QVERIFY(falha);
    QCOMPARE(QString::fromStdString(falha->mensagem),
             QStringLiteral("memória insuficiente para ler o histórico; feche outros programas e "
                            "tente de novo."));
    QVERIFY(!falhar);

    const auto depois = quinzola::carregar_dados(fonte, quinzola::Parada({}, ver));
    const auto* sucesso = std::get_if<CargaSucesso>(&depois);
    QVERIFY(sucesso);
    QCOMPARE(sucesso->num_linhas, std::size_t{300});
}

void TesteCarga::carga_traz_consultas() {
    auto linhas = Linhas{};
    // Consecutive numbers, both ends included: 1 to 15 makes a full row of fifteen cells, whose
    // last cell has index 14.
    auto de_a = [](int de, int ate) {
        std::vector<Celula> celulas;
        for (int d = de; d <= ate; ++d) {
            celulas.emplace_back(static_cast<double>(d));
        }
        return celulas;
    };
    linhas.push_back(de_a(1, 15));
    auto com_texto = de_a(11, 25);
    com_texto[14] = std::string("25");
    linhas.push_back(com_texto);
    auto com_ausente = de_a(1, 15);
    com_ausente[14] = std::monostate{};
    linhas.push_back(com_ausente);
    auto com_trinta = de_a(2, 16);
    // Replaces 16, leaving 2 to 15 in range and 30 outside it.
    com_trinta[14] = 30.0;
    linhas.push_back(com_trinta);
    FonteFalsa fonte([&] { return tabela_de_bolas(linhas); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    QVERIFY(sucesso);

    // Only the row of fifteen whole number cells can equal a bet.
    QCOMPARE(sucesso->sorteios.mascaras.size(), std::size_t{1});
    QVERIFY(sucesso->sorteios.mascaras.contains(0x7FFFu));
    // The checker reads the text 25 and leaves the missing cell out.
    QCOMPARE(sucesso->indice.mascaras(),
             (std::vector<std::uint32_t>{0x7FFFu, 0x1FFFC00u, 0x3FFFu, 0x7FFEu}));
    // Rows with out-of-range values have their own numbering: entry 0 refers to table row 3.
    QCOMPARE(sucesso->indice.linhas_com_fora_da_faixa(), std::size_t{1});
    QCOMPARE(sucesso->indice.linha_com_fora_da_faixa(0), std::size_t{3});
    const auto fora = sucesso->indice.fora_da_faixa(0);
    QCOMPARE(std::vector<double>(fora.begin(), fora.end()), std::vector<double>{30.0});
}

void TesteCarga::consultas_da_carga_data() {
    colunas_de_tabela();
    QTest::newRow("250 concursos") << "250" << 0 << 0;
    QTest::newRow("aleatório") << "aleatório" << 800 << 5;
    QTest::newRow("ruidoso") << "ruidoso" << 800 << 6;
    QTest::newRow("vazio") << "ruidoso" << 0 << 7;
}

void TesteCarga::consultas_da_carga() {
    const TabelaHistorico tabela = tabela_da_linha_de_dados();
    // The source hands over a copy, so the original remains here to build the reference from.
    FonteFalsa fonte([&] { return tabela; });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    QVERIFY(sucesso);
    // The record's lookups answer like ones built afresh from the table it carries.
    const auto colunas = quinzola::detectar_colunas(tabela);
    const auto resumo = quinzola::resumir_historico(tabela, colunas);
    QCOMPARE(lista(sucesso->colunas), lista(colunas));
    QVERIFY(sucesso->sorteios.mascaras == resumo.sorteios.mascaras);
    QVERIFY(sucesso->indice == resumo.indice);
    QCOMPARE(lista(sucesso->frequentes), lista(resumo.frequentes));
    // Rows without a single readable number get a mask too, so a mask's position is always its row
    // number.
    QCOMPARE(sucesso->indice.mascaras().size(), tabela.num_linhas());
}

void TesteCarga::caminhos_iguais_ao_modelo_data() {
    colunas_de_tabela();
    QTest::newRow("ruidoso, 3000") << "ruidoso" << 3000 << 1;
    QTest::newRow("ruidoso, 500") << "ruidoso" << 500 << 2;
    QTest::newRow("ruidoso, 40") << "ruidoso" << 40 << 3;
    QTest::newRow("aleatório, 1000") << "aleatório" << 1000 << 4;
}

void TesteCarga::caminhos_iguais_ao_modelo() {
    QFETCH(QString, tabela_tipo);
    const bool ruidoso = tabela_tipo == "ruidoso";
    const TabelaHistorico tabela = tabela_da_linha_de_dados();
    const auto colunas = quinzola::detectar_colunas(tabela);
    const auto indices = quinzola::indices_colunas(tabela, colunas);
    // The bet and exact-set checks below assume fifteen number columns; a detection error stops
    // the test here instead of showing up as odd row mismatches.
    QCOMPARE(indices.size(), std::size_t{15});
    const auto resumo = quinzola::resumir_historico(tabela, colunas);
    const auto& sorteios = resumo.sorteios;
    const auto& indice = resumo.indice;
    QCOMPARE(indice.mascaras().size(), tabela.num_linhas());

    // A typed bet with members out of range too, as the checker allows.
    QFETCH(int, semente);
    std::mt19937_64 motor(static_cast<std::uint64_t>(semente));
    // These five members have no bit in a mask, so they can only be matched by value. The bet is a
    // list of doubles because 1e20 does not fit in an int.
    std::vector<double> aposta{0.0, 26.0, 30.0, -3.0, 1e20};
    for (int d = 1; d <= 25; ++d) {
        if (std::bernoulli_distribution(0.7)(motor)) {
            aposta.push_back(d);
        }
    }
    quinzola::Mascara mascara_aposta = 0;
    for (const double d : aposta) {
        // The range test must come before the cast: converting 1e20 to int is undefined.
        if (d >= 1 && d <= 25) {
            mascara_aposta |= quinzola::Mascara{1} << (static_cast<int>(d) - 1);
        }
    }

    std::set<quinzola::Mascara> iguais_no_modelo;
    int exatas = 0;
    int sem_exata = 0;
    // Position in the index's list of rows with out-of-range values. It advances together with r,
    // which works only if that list is in ascending row order.
    std::size_t extra = 0;
    // Reused for all rows, so ler_dezenas has to overwrite it fully; anything left from the
    // previous row would show as a mismatch.
    quinzola::DezenasDaLinha dezenas;
    for (std::size_t r = 0; r < tabela.num_linhas(); ++r) {
        const auto& linha = tabela.linhas[r];
        const auto sorteadas = modelo::dezenas_sorteadas(linha, indices);
        quinzola::ler_dezenas(linha, indices, dezenas);

        // Drawn numbers: the same set.
        std::vector<double> lidas;
        // The reader's list may hold NaN and repeats, while the model's is a sorted set. NaN goes
        // first because sorting needs a proper order, and unique only removes repeats that are
        // neighbours.
        std::copy_if(dezenas.lidas.begin(), dezenas.lidas.end(), std::back_inserter(lidas),
                     [](double v) { return !std::isnan(v); });
        std::sort(lidas.begin(), lidas.end());
        lidas.erase(std::unique(lidas.begin(), lidas.end()), lidas.end());
        QCOMPARE(lidas, sorteadas);

        // The checker's hits: members of the bet equal to one of the drawn numbers.
        int acertos_modelo = 0;
        for (const double membro : aposta) {
            if (std::find(sorteadas.begin(), sorteadas.end(), membro) != sorteadas.end()) {
                ++acertos_modelo;
            }
        }
        // Bits common to the row and the bet are the hits in 1..25: a row of 1, 2, 3 and a bet of
        // 2, 3, 4 share two bits, so 2.
        int acertos = std::popcount(indice.mascaras()[r] & mascara_aposta);
        if (extra < indice.linhas_com_fora_da_faixa() &&
            indice.linha_com_fora_da_faixa(extra) == r) {
            const auto valores = indice.fora_da_faixa(extra);
            for (const double membro : aposta) {
                // Members in 1..25 were already counted through the mask; letting them in here
                // could count a hit twice.
                if (!(membro >= 1 && membro <= 25) &&
                    std::find(valores.begin(), valores.end(), membro) != valores.end()) {
                    ++acertos;
                }
            }
            ++extra;
        }
        QCOMPARE(acertos, acertos_modelo);

        // Exact sets: the one bet the row could equal is made of its whole drawn numbers in
        // 1..25; the model and the reader must agree on whether it does.
        std::vector<int> candidato;
        for (const double v : sorteadas) {
            if (v >= 1 && v <= 25 && v == std::trunc(v)) {
                candidato.push_back(static_cast<int>(v));
            }
        }
        // The candidate is built from readings, the comparison uses raw cells. A text "07" puts 7
        // in the candidate but equals no number, so that row matches no bet even though its drawn
        // numbers look complete.
        const bool iguala = modelo::iguala_jogo(modelo::celulas_numero(linha, indices), candidato);
        QCOMPARE(dezenas.exatas.has_value(), iguala);
        if (iguala) {
            QCOMPARE(*dezenas.exatas, mascara_de(candidato));
            // Rows with the same numbers collapse into one mask, as they do in the lookup, which
            // is compared as a set at the end.
            iguais_no_modelo.insert(mascara_de(candidato));
            ++exatas;
        } else {
            ++sem_exata;
        }
    }
    // Fails if the index lists a row out of order, twice or beyond the table, since the position
    // would then stop short of the end.
    QCOMPARE(extra, indice.linhas_com_fora_da_faixa());
    QCOMPARE(std::set<quinzola::Mascara>(sorteios.mascaras.begin(), sorteios.mascaras.end()),
             iguais_no_modelo);
    QCOMPARE(lista(resumo.frequentes), modelo::frequentes(tabela, indices));
    // Each table must exercise both answers of the exact set where it can.
    QVERIFY(exatas > 0);
    // The noisy tables must contain at least one row that can equal no bet, and the plain random
    // ones none, or one side of the comparison would go untested.
    QVERIFY(!ruidoso || sem_exata > 0);
    QVERIFY(ruidoso || sem_exata == 0);
}

void TesteCarga::parada_em_cada_etapa_data() {
    uma_linha_por_etapa();
}

void TesteCarga::parada_em_cada_etapa() {
    QFETCH(quinzola::EtapaCarga, etapa);
    // The official workbook through the program's own reader; the stop is asked at the first
    // look of the chosen stage, and that very look must end the load.
    const std::string bytes = quinzola::teste::planilha_oficial(300);
    std::stop_source parar;
    std::vector<quinzola::EtapaCarga> vistas;
    int depois_da_parada = 0;
    const auto ver = [&](quinzola::EtapaCarga vista) {
        // Looks made after the stop are counted before anything else happens. The look that
        // requests the stop comes too early to count itself, so the expected total is 0.
        if (parar.stop_requested()) {
            ++depois_da_parada;
        }
        vistas.push_back(vista);
        if (vista == etapa) {
            parar.request_stop();
        }
    };
    FonteFalsa fonte([&] {
        return quinzola::historico_da_planilha(std::string(bytes),
                                               quinzola::Parada(parar.get_token(), ver));
    });
    const auto resultado =
        quinzola::carregar_dados(fonte, quinzola::Parada(parar.get_token(), ver));
    QVERIFY(std::holds_alternative<quinzola::CargaParada>(resultado));
    // Also guarantees the list is not empty before back() is called on it.
    QVERIFY(std::find(vistas.begin(), vistas.end(), etapa) != vistas.end());
    QCOMPARE(vistas.back(), etapa);
    QCOMPARE(depois_da_parada, 0);
    // The DOWNLOAD look comes before the source is called, so a stop there means no call; at the
    // later stages the source has been called once.
    QCOMPARE(fonte.chamadas, etapa == quinzola::EtapaCarga::DOWNLOAD ? 0 : 1);
}

void TesteCarga::parada_vence_o_desfecho_da_fonte_data() {
    QTest::addColumn<bool>("com_tabela");
    QTest::newRow("a fonte entrega a tabela") << true;
    QTest::newRow("a fonte falha") << false;
}

void TesteCarga::parada_vence_o_desfecho_da_fonte() {
    // A source that does not listen to the stop: whatever it ends with, a stopped load reports
    // nothing.
    QFETCH(bool, com_tabela);
    std::stop_source parar;
    FonteFalsa fonte([&]() -> TabelaHistorico {
        // The stop arrives while the source is working, and the source still finishes in its own
        // way. The load must check the token afterwards, for a returned table and for an ErroFonte
        // alike.
        parar.request_stop();
        if (!com_tabela) {
            throw quinzola::ErroFonte("a conexão caiu");
        }
        return tabela_de_250();
    });
    const auto resultado = quinzola::carregar_dados(fonte, parar.get_token());
    QVERIFY(std::holds_alternative<quinzola::CargaParada>(resultado));
    QCOMPARE(fonte.chamadas, 1);
}

void TesteCarga::parada_depois_do_ultimo_passo_do_resumo() {
    // The stop arrives after the summary's own last look at it, as the outcome is being made:
    // the load still ends as a stop, never as a success the player no longer waits for.
    const TabelaHistorico tabela = tabela_de_250();
    int das_etapas = 0;
    const auto contar = [&](quinzola::EtapaCarga) { ++das_etapas; };
    const auto colunas = quinzola::detectar_colunas(tabela, quinzola::Parada({}, contar));
    quinzola::resumir_historico(tabela, colunas, quinzola::Parada({}, contar));
    QVERIFY(das_etapas > 0);

    // The load looks once before the download, then as its stages do, then once more.
    std::stop_source parar;
    int vistas = 0;
    std::vector<quinzola::EtapaCarga> etapas;
    const auto ver = [&](quinzola::EtapaCarga etapa) {
        etapas.push_back(etapa);
        if (++vistas > 1 + das_etapas) {
            parar.request_stop();
        }
    };
    FonteFalsa fonte([&] { return tabela; });
    const auto resultado =
        quinzola::carregar_dados(fonte, quinzola::Parada(parar.get_token(), ver));
    QVERIFY2(std::holds_alternative<quinzola::CargaParada>(resultado),
             std::holds_alternative<CargaSucesso>(resultado) ? "the load succeeded" : "it failed");
    QCOMPARE(vistas, 2 + das_etapas);
    QCOMPARE(etapas.back(), quinzola::EtapaCarga::RESUMO);
}

void TesteCarga::valores_enormes_ficam_como_valores() {
    // Every number cell of 200 rows holds a whole value of some 300 digits; the checker keeps
    // each row's distinct ones as values (8 bytes each), not as their decimal texts.
    Linhas linhas;
    for (int r = 0; r < 200; ++r) {
        std::vector<Celula> linha(15, Celula(12e300));
        // The last cell differs from row to row, so values filed under the wrong row would be
        // noticed.
        linha[14] = Celula(std::ldexp(1.0, 100 + r));
        linhas.push_back(std::move(linha));
    }
    FonteFalsa fonte([&] { return tabela_de_bolas(linhas); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    QVERIFY(sucesso);
    QCOMPARE(sucesso->indice.linhas_com_fora_da_faixa(), std::size_t{200});
    for (std::size_t i = 0; i < 200; ++i) {
        // Every row has out-of-range values, so entry numbers and row numbers coincide.
        QCOMPARE(sucesso->indice.linha_com_fora_da_faixa(i), i);
        const auto valores = sucesso->indice.fora_da_faixa(i);
        const auto outro = std::ldexp(1.0, 100 + static_cast<int>(i));
        // Fourteen equal cells count once, leaving two values per row, expected in ascending
        // order.
        QCOMPARE(std::vector<double>(valores.begin(), valores.end()),
                 (std::vector<double>{std::min(outro, 12e300), std::max(outro, 12e300)}));
    }
}

// Runs the tests without creating an application object. The moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(TesteCarga)
#include "tst_carga.moc"
