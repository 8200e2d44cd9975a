#include "apoio_qt.h"
#include "carga.h"
#include "fonte_resultados.h"

#include <QtTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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
    const std::size_t largura = linhas.empty() ? 0 : linhas.front().size();
    for (std::size_t i = 1; i <= largura; ++i) {
        tabela.colunas.push_back("Bola" + std::to_string(i));
    }
    for (const auto& linha : linhas) {
        std::vector<Celula> celulas{999.0};
        celulas.insert(celulas.end(), linha.begin(), linha.end());
        tabela.linhas.push_back(std::move(celulas));
    }
    return tabela;
}

// 250 draws where 20 comes in every one, 10 in 240, 25 in 230, 11 in 220 and 13 in 210; the
// others fill the remaining places in turn (about 140 each), with a missing cell now and then.
TabelaHistorico tabela_de_250() {
    const std::vector<int> outras{1,  2,  3,  4,  5,  6,  7,  8,  9,  12,
                                  14, 15, 16, 17, 18, 19, 21, 22, 23, 24};
    Linhas linhas;
    std::size_t vez = 0;
    for (int i = 0; i < 250; ++i) {
        std::vector<Celula> linha{20.0};
        for (const auto& [dezena, limite] :
             std::vector<std::pair<int, int>>{{10, 240}, {25, 230}, {11, 220}, {13, 210}}) {
            if (i < limite) {
                linha.emplace_back(static_cast<double>(dezena));
            }
        }
        while (linha.size() < 15) {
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

class FonteFalsa : public quinzola::FonteResultados {
public:
    explicit FonteFalsa(std::function<TabelaHistorico()> acao) : acao_(std::move(acao)) {}

    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token) override {
        ++chamadas;
        id_recebido = std::string(id_jogo);
        return acao_();
    }

    int chamadas = 0;
    std::string id_recebido;

private:
    std::function<TabelaHistorico()> acao_;
};

} // namespace

class TesteCarga : public QObject {
    Q_OBJECT

private slots:
    void dezenas_frequentes_data();
    void dezenas_frequentes();
    void linhas_mais_curtas_que_as_colunas();
    void resumo_de_250_concursos();
    void resumo_vazio();
    void carga_com_sucesso();
    void carga_sem_numeros_tem_sucesso();
    void carga_com_erro_da_fonte();
    void carga_com_outra_excecao();
    void carga_com_excecao_desconhecida();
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
}

void TesteCarga::dezenas_frequentes() {
    QFETCH(Linhas, linhas);
    QFETCH(QStringList, esperadas);
    const auto tabela = tabela_de_bolas(linhas);
    QCOMPARE(lista(quinzola::dezenas_frequentes(tabela, quinzola::detectar_colunas(tabela))),
             esperadas);
}

void TesteCarga::linhas_mais_curtas_que_as_colunas() {
    // A source may deliver rows without their last cells; those cells count as missing.
    TabelaHistorico tabela;
    tabela.colunas = {"Bola1", "Bola2", "Bola3"};
    tabela.linhas = {{4.0}, {4.0, 9.0}, {}};
    QCOMPARE(lista(quinzola::dezenas_frequentes(tabela, quinzola::detectar_colunas(tabela))),
             (QStringList{"4", "9"}));
}

void TesteCarga::resumo_de_250_concursos() {
    FonteFalsa fonte([] { return tabela_de_250(); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    QVERIFY(sucesso);
    QCOMPARE(sucesso->num_linhas, std::size_t{250});
    QCOMPARE(QString::fromStdString(quinzola::texto_resumo(*sucesso)),
             QStringLiteral("\U0001F525 Dezenas Frequentes: [20, 10, 25, 11, 13] | Base: 250 "
                            "concursos"));
}

void TesteCarga::resumo_vazio() {
    CargaSucesso sucesso;
    QCOMPARE(QString::fromStdString(quinzola::texto_resumo(sucesso)),
             QStringLiteral("\U0001F525 Dezenas Frequentes: [] | Base: 0 concursos"));
}

void TesteCarga::carga_com_sucesso() {
    FonteFalsa fonte([] { return tabela_de_bolas({{1.0, 2.0}, {2.0, 3.0}}); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    QCOMPARE(fonte.chamadas, 1);
    QCOMPARE(QString::fromStdString(fonte.id_recebido), QStringLiteral("quinzola"));
    const auto* sucesso = std::get_if<CargaSucesso>(&resultado);
    QVERIFY(sucesso);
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
    QCOMPARE(QString::fromStdString(quinzola::texto_resumo(*sucesso)),
             QStringLiteral("\U0001F525 Dezenas Frequentes: [] | Base: 1 concursos"));
}

void TesteCarga::carga_com_erro_da_fonte() {
    FonteFalsa fonte(
        []() -> TabelaHistorico { throw quinzola::ErroFonte("sem conexão com o servidor"); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* falha = std::get_if<CargaFalha>(&resultado);
    QVERIFY(falha);
    QCOMPARE(QString::fromStdString(falha->mensagem), QStringLiteral("sem conexão com o servidor"));
}

void TesteCarga::carga_com_outra_excecao() {
    FonteFalsa fonte([]() -> TabelaHistorico { throw std::out_of_range("fora do intervalo"); });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* falha = std::get_if<CargaFalha>(&resultado);
    QVERIFY(falha);
    QCOMPARE(QString::fromStdString(falha->mensagem), QStringLiteral("fora do intervalo"));
}

void TesteCarga::carga_com_excecao_desconhecida() {
    FonteFalsa fonte([]() -> TabelaHistorico { throw 42; });
    const auto resultado = quinzola::carregar_dados(fonte, {});
    const auto* falha = std::get_if<CargaFalha>(&resultado);
    QVERIFY(falha);
    QVERIFY(!falha->mensagem.empty());
}

QTEST_APPLESS_MAIN(TesteCarga)
#include "tst_carga.moc"
