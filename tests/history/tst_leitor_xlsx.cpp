#include "apoio_qt.h"
#include "common/texto.h"
#include "fluxos_lentos.h"
#include "history/fonte_resultados.h"
#include "history/xlsx/leitor_xlsx.h"
#include "planilhas_teste.h"

#include <QtTest>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using quinzola::Celula;
using quinzola::ErroFonte;
using quinzola::TabelaHistorico;
using namespace quinzola::teste;

using Linhas = std::vector<std::vector<quinzola::Celula>>;
Q_DECLARE_METATYPE(Linhas)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

const Celula AUSENTE{};

Celula texto(const char* t) {
    return Celula(std::string(t));
}

// The cell view from apoio_qt.h, which this overload would otherwise hide.
using ::descrever;

QString descrever(const Linhas& linhas) {
    QStringList saida;
    for (const auto& linha : linhas) {
        QStringList celulas;
        for (const auto& celula : linha) {
            celulas << descrever(celula);
        }
        saida << '[' + celulas.join(", ") + ']';
    }
    return saida.join('\n');
}

// Compares cell by cell, numbers by exact value and type (a text "5" is not the number 5).
#define COMPARAR_LINHAS(lidas, esperadas)                                                          \
    do {                                                                                           \
        const Linhas& lidas_ = (lidas);                                                            \
        const Linhas& esperadas_ = (esperadas);                                                    \
        QVERIFY2(lidas_ == esperadas_, qPrintable("\nlidas:\n" + descrever(lidas_) +               \
                                                  "\nesperadas:\n" + descrever(esperadas_)));      \
    } while (false)

// A workbook whose sheet XML holds `dados`, read back.
TabelaHistorico ler_dados(std::string_view dados,
                          const std::optional<std::vector<std::string>>& si = std::nullopt) {
    return quinzola::ler_planilha(pacote_minimo(dados, si));
}

QString mensagem_de_erro(const std::string& bytes, std::size_t max_parte) {
    try {
        quinzola::ler_planilha(bytes, max_parte);
    } catch (const ErroFonte& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

const char* const PREFIXO = "os dados recebidos não são uma planilha válida (";

} // namespace

class TesteLeitorXlsx : public QObject {
    Q_OBJECT

private slots:
    void forma_oficial_xlsxwriter();
    void forma_do_servico_real();
    void vinte_mil_concursos();
    void lendo_e_liberando_data();
    void lendo_e_liberando();
    void xml_aceito_data();
    void xml_aceito();
    void ida_e_volta_xlsxwriter();
    void cabecalho_numerico();
    void textos_compartilhados_ricos();
    void textos_em_linha();
    void escapes_em_toda_forma_de_texto_data();
    void escapes_em_toda_forma_de_texto();
    void booleanos_e_formulas();
    void valores_nao_numericos_viram_texto();
    void celulas_esparsas();
    void celulas_sem_referencia();
    void linhas_puladas();
    void linhas_vazias_no_fim();
    void largura_da_linha_mais_larga();
    void planilha_vazia();
    void prefixos_de_espaco_de_nomes();
    void folha_por_relacao_data();
    void folha_por_relacao();
    void livro_por_relacao_da_raiz();
    void livro_sem_relacoes_da_raiz();
    void relacoes_demais_data();
    void relacoes_demais();
    void primeira_folha_de_calculo();
    void textos_compartilhados_em_outro_lugar();
    void sem_comprimir();
    void nomes_com_barra_invertida();
    void limites_de_excel_aceitos();
    void limite_de_celulas();
    void bomba_zip();
    void texto_compartilhado_repetido();
    void tamanho_declarado_falso();
    void partes_comprimidas_data();
    void partes_comprimidas();
    void grade_esparsa_recusada();
    void milhoes_de_elementos_vazios();
    void parada_vista_em_blocos_minusculos();
    void linha_larga_sem_referencias();
    void cabecalho_de_nomes_longos_iguais();
    void planilha_densa_no_limite();
    void mensagens_curtas_data();
    void mensagens_curtas();
    void dados_invalidos_data();
    void dados_invalidos();
    void rotular_por_concurso_data();
    void rotular_por_concurso();
    void planilha_cifrada();
    void referencias_minusculas();
    void partes_no_limite_data();
    void partes_no_limite();
};

void TesteLeitorXlsx::forma_oficial_xlsxwriter() {
    const auto linhas = linhas_oficiais(5);
    auto tabela = quinzola::ler_planilha(planilha_oficial(5));
    QCOMPARE(lista(tabela.colunas), lista(cabecalho_oficial()));
    QCOMPARE(tabela.colunas.size(), std::size_t{32});
    COMPARAR_LINHAS(tabela.linhas, linhas);
    QVERIFY(!tabela.rotulos);

    std::vector<std::string> bolas;
    for (int i = 1; i <= 15; ++i) {
        bolas.push_back("Bola" + std::to_string(i));
    }
    QCOMPARE(lista(quinzola::detectar_colunas(tabela)), lista(bolas));

    quinzola::rotular_por_concurso(tabela);
    QVERIFY(tabela.rotulos);
    QCOMPARE(*tabela.rotulos, (std::vector<long long>{1, 2, 3, 4, 5}));
}

void TesteLeitorXlsx::forma_do_servico_real() {
    // <dimension> of the header row only, several cities on several lines, money as texts.
    const auto linhas = linhas_servico_real(40);
    std::size_t com_varias_cidades = 0;
    for (const auto& linha : linhas) {
        const auto* cidades = std::get_if<std::string>(&linha[18]);
        com_varias_cidades += cidades != nullptr && cidades->find('\n') != std::string::npos;
    }
    QVERIFY(com_varias_cidades > 0);
    QVERIFY(std::holds_alternative<std::string>(linhas[0][19]));

    auto tabela = quinzola::ler_planilha(planilha_servico_real(40));
    QCOMPARE(lista(tabela.colunas), lista(cabecalho_oficial()));
    COMPARAR_LINHAS(tabela.linhas, linhas);
    QCOMPARE(quinzola::detectar_colunas(tabela).size(), std::size_t{15});
    quinzola::rotular_por_concurso(tabela);
    QVERIFY(tabela.rotulos);
    QCOMPARE(tabela.rotulos->back(), 40LL);
}

void TesteLeitorXlsx::vinte_mil_concursos() {
    // Decades of draws to come still load under the default limits.
    const auto tabela = quinzola::ler_planilha(planilha_servico_real(20'000));
    QCOMPARE(tabela.linhas.size(), std::size_t{20'000});
    QCOMPARE(tabela.colunas.size(), std::size_t{32});
    QCOMPARE(std::get<double>(tabela.linhas.back()[0]), 20'000.0);
    QCOMPARE(quinzola::detectar_colunas(tabela).size(), std::size_t{15});
}

void TesteLeitorXlsx::lendo_e_liberando_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("num_linhas");
    QTest::addColumn<QString>("erro");

    const auto bytes = [](const std::string& s) {
        return QByteArray(s.data(), qsizetype(s.size()));
    };
    const std::string dados_ok = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    QTest::newRow("forma oficial") << bytes(planilha_oficial(7)) << 7 << QString();
    QTest::newRow("forma do serviço real") << bytes(planilha_servico_real(60)) << 60 << QString();
    QTest::newRow("só o cabeçalho") << bytes(pacote_minimo(dados_ok)) << 0 << QString();
    auto partes = partes_minimas(dados_ok);
    remover_parte(partes, "xl/worksheets/sheet1.xml");
    QTest::newRow("sem a folha") << bytes(zip_de(partes)) << 0
                                 << "parte ausente: xl/worksheets/sheet1.xml";
    QTest::newRow("textos malformados")
        << bytes(zip_de(partes_minimas(dados_ok, std::vector<std::string>{"<si><t>a</si>"}))) << 0
        << "XML malformado em xl/sharedStrings.xml";
    QTest::newRow("grade esparsa") << bytes(planilha_xfd1_a1200()) << 0 << "grande demais";
    QTest::newRow("não é zip") << QByteArray("isto não é uma planilha") << 0 << "zip";
}

void TesteLeitorXlsx::lendo_e_liberando() {
    // Taking the bytes changes when they are let go, never what is read from them.
    QFETCH(QByteArray, bytes);
    QFETCH(int, num_linhas);
    QFETCH(QString, erro);
    const std::string original(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    std::optional<TabelaHistorico> por_vista;
    QString erro_por_vista;
    try {
        por_vista = quinzola::ler_planilha(original);
    } catch (const ErroFonte& e) {
        erro_por_vista = QString::fromUtf8(e.what());
    }
    std::optional<TabelaHistorico> liberando;
    QString erro_liberando;
    try {
        std::string dado = original;
        liberando = quinzola::ler_planilha_liberando(std::move(dado));
    } catch (const ErroFonte& e) {
        erro_liberando = QString::fromUtf8(e.what());
    }

    if (erro.isEmpty()) {
        QVERIFY2(liberando.has_value(), qPrintable(erro_liberando));
        QVERIFY(por_vista.has_value());
        QCOMPARE(liberando->num_linhas(), static_cast<std::size_t>(num_linhas));
        QCOMPARE(lista(liberando->colunas), lista(por_vista->colunas));
        COMPARAR_LINHAS(liberando->linhas, por_vista->linhas);
        QCOMPARE(liberando->rotulos.has_value(), por_vista->rotulos.has_value());
    } else {
        QVERIFY(!liberando.has_value());
        QVERIFY2(erro_liberando.contains(erro), qPrintable(erro_liberando));
        QCOMPARE(erro_liberando, erro_por_vista);
    }
}

void TesteLeitorXlsx::xml_aceito_data() {
    QTest::addColumn<QString>("dados");
    QTest::addColumn<Linhas>("linhas");

    // Row 1 is the header "h"; the rows after it are what each case checks.
    const QString cabecalho = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)";
    QTest::newRow("aspas simples e brancos em volta do =")
        << cabecalho + R"(<row r = '2' ><c r ='A2' t= "n" ><v>5</v ></c ></row>)" << Linhas{{5.0}};
    QTest::newRow("comentários e instruções entre as células")
        << cabecalho + R"(<!-- a --><row r="2"><?pi x?><c r="A2"><v>7<!-- b -->1</v></c></row>)"
        << Linhas{{71.0}};
    QTest::newRow("CDATA no valor")
        << cabecalho + R"(<row r="2"><c r="A2"><v><![CDATA[4]]>2</v></c></row>)" << Linhas{{42.0}};
    QTest::newRow("entidades e referências")
        << cabecalho +
               R"(<row r="2"><c r="A2" t="inlineStr"><is><t>&lt;&#65;&#x42;&amp;&quot;&apos;&gt;</t></is></c></row>)"
        << Linhas{{texto("<AB&\"'>")}};
    QTest::newRow("entidade desconhecida fica como está")
        << cabecalho +
               R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a &nbsp; &#xZZ; &#0; b &</t></is></c></row>)"
        << Linhas{{texto("a &nbsp; &#xZZ; &#0; b &")}};
    QTest::newRow("quebras de linha viram \\n")
        << cabecalho +
               "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>SÃO PAULO/SP\r\nCURITIBA/PR\r"
               "SALVADOR/BA&#10;NATAL/RN</t></is></c></row>"
        << Linhas{{texto("SÃO PAULO/SP\nCURITIBA/PR\nSALVADOR/BA\nNATAL/RN")}};
    QTest::newRow("referência no atributo t")
        << cabecalho + R"(<row r="2"><c r="A2" t="&#115;tr"><v>x</v></c></row>)"
        << Linhas{{texto("x")}};
    QTest::newRow("o último <v> vale")
        << cabecalho + R"(<row r="2"><c r="A2"><v>1</v><v>2</v></c></row>)" << Linhas{{2.0}};
    QTest::newRow("elementos dentro do valor são pulados")
        << cabecalho + R"(<row r="2"><c r="A2"><v>1<x>9</x>2</v></c></row>)" << Linhas{{12.0}};
    QTest::newRow("só a primeira sheetData")
        << cabecalho + R"(<row r="2"><c r="A2"><v>3</v></c></row></sheetData><sheetData>)"
                       R"(<row r="3"><c r="A3"><v>4</v></c></row>)"
        << Linhas{{3.0}};
    QTest::newRow("elementos desconhecidos em toda parte")
        << cabecalho +
               R"(<x><row r="9"/></x><row r="2"><y/><c r="A2"><z><v>8</v></z><v>6</v></c></row>)"
        << Linhas{{6.0}};
}

void TesteLeitorXlsx::xml_aceito() {
    QFETCH(QString, dados);
    QFETCH(Linhas, linhas);
    const auto tabela = ler_dados(dados.toStdString());
    QCOMPARE(lista(tabela.colunas), QStringList{"h"});
    COMPARAR_LINHAS(tabela.linhas, linhas);
}

void TesteLeitorXlsx::ida_e_volta_xlsxwriter() {
    const Linhas escritas{
        {texto("Concurso"), texto("Nome"), texto("Valor"), texto("Vazio"), texto("Último")},
        {1.0, texto("07"), 2.5, AUSENTE, texto("çãé 🔥")},
        {-3.0, texto(" com brancos "), 1e20, AUSENTE, texto("R$1.234,56")},
        {AUSENTE, AUSENTE, AUSENTE, AUSENTE, AUSENTE},
        {4.0, texto("<&>\"'"), 0.1, AUSENTE, AUSENTE},
    };
    const auto tabela = quinzola::ler_planilha(planilha_xlsxwriter(escritas));
    QCOMPARE(lista(tabela.colunas), (QStringList{"Concurso", "Nome", "Valor", "Vazio", "Último"}));
    COMPARAR_LINHAS(tabela.linhas, Linhas(escritas.begin() + 1, escritas.end()));
}

void TesteLeitorXlsx::cabecalho_numerico() {
    const Linhas escritas{
        {1.0, 2.5, texto("x"), AUSENTE, -4.0, 1e20},
        {1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
    };
    const auto tabela = quinzola::ler_planilha(planilha_xlsxwriter(escritas));
    QCOMPARE(lista(tabela.colunas), (QStringList{"1", "2.5", "x", "", "-4", "1e+20"}));
    COMPARAR_LINHAS(tabela.linhas, Linhas(escritas.begin() + 1, escritas.end()));
}

void TesteLeitorXlsx::textos_compartilhados_ricos() {
    const std::vector<std::string> si{
        "<si><t>Concurso</t></si>",
        "<si><r><t>Ri</t></r><r><rPr><b/></rPr><t>co</t></r><rPh sb=\"0\" eb=\"1\"><t>ふ</t></rPh>"
        "<phoneticPr fontId=\"1\"/></si>",
        "<si><t xml:space=\"preserve\"> com espaço </t></si>",
        "<si><t>linha_x000D_quebra e _x005F_x0041_ e _xD83D__xDD25_</t></si>",
        "<si><t>&lt;tag&gt; &amp; &#233;</t></si>",
        "<si><t/></si>",
        "<si><t><![CDATA[cd]]>ata</t></si>",
    };
    const auto tabela =
        ler_dados(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>
<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2" t="s"><v>3</v></c><c r="C2" t="s"><v>4</v></c>
<c r="D2" t="s"><v>5</v></c><c r="E2" t="s"><v>6</v></c></row>)",
                  si);
    QCOMPARE(lista(tabela.colunas), (QStringList{"Concurso", "Rico", "", "", ""}));
    COMPARAR_LINHAS(tabela.linhas,
                    (Linhas{{texto(" com espaço "), texto("linha\rquebra e _x0041_ e 🔥"),
                             texto("<tag> & é"), texto(""), texto("cdata")}}));
}

void TesteLeitorXlsx::textos_em_linha() {
    const auto tabela =
        ler_dados(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Nome</t></is></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><r><t>em </t></r><r><t>partes</t></r></is></c></row>
<row r="3"><c r="A3" t="inlineStr"><is><t xml:space="preserve">  </t></is></c></row>)");
    QCOMPARE(lista(tabela.colunas), QStringList{"Nome"});
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{texto("em partes")}, {texto("  ")}}));
}

void TesteLeitorXlsx::escapes_em_toda_forma_de_texto_data() {
    // The same escaped text in each form a cell's text may take: "_x0041_" is A, a pair of
    // halves is one character, and "_x005F_" keeps an escape-like text as it is.
    QTest::addColumn<QString>("celula");
    QTest::addColumn<std::vector<std::string>>("si");
    const QString escapado = "um_x0041_ e _xD83D__xDD25_ e _x005F_x0042_";
    const QString compartilhado = R"(<c r="A2" t="s"><v>1</v></c>)";
    const std::vector<std::string> cabecalho{"<si><t>h</t></si>"};
    const auto com = [&](const QString& item) {
        auto si = cabecalho;
        si.push_back(item.toStdString());
        return si;
    };
    QTest::newRow("compartilhado simples")
        << compartilhado << com("<si><t>" + escapado + "</t></si>");
    QTest::newRow("compartilhado em partes")
        << compartilhado
        << com("<si><r><t>um_x0041_</t></r><r><rPr><b/></rPr><t> e _xD83D__xDD25_</t></r>"
               "<r><t> e _x005F_x0042_</t></r></si>");
    QTest::newRow("compartilhado com fonética")
        << compartilhado
        << com("<si><t>" + escapado + "</t><rPh sb=\"0\" eb=\"1\"><t>_x0043_</t></rPh></si>");
    QTest::newRow("em linha") << R"(<c r="A2" t="inlineStr"><is><t>)" + escapado + "</t></is></c>"
                              << cabecalho;
    QTest::newRow("em linha, em partes")
        << R"(<c r="A2" t="inlineStr"><is><r><t>um_x0041_ e </t></r><r><t>_xD83D__xDD25_</t></r>)"
           R"(<r><t> e _x005F_x0042_</t></r></is></c>)"
        << cabecalho;
    QTest::newRow("fórmula de texto")
        << R"(<c r="A2" t="str"><v>)" + escapado + "</v></c>" << cabecalho;
}

void TesteLeitorXlsx::escapes_em_toda_forma_de_texto() {
    QFETCH(QString, celula);
    QFETCH(std::vector<std::string>, si);
    const auto tabela = ler_dados(
        (R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2">)" + celula + "</row>")
            .toStdString(),
        si);
    QCOMPARE(lista(tabela.colunas), QStringList{"h"});
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{texto("umA e 🔥 e _x0042_")}}));
}

void TesteLeitorXlsx::booleanos_e_formulas() {
    const auto tabela = ler_dados(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>
<row r="2"><c r="A2" t="b"><v>1</v></c><c r="B2" t="b"><v>0</v></c>
<c r="C2" t="str"><f>A1&amp;"x"</f><v>ax</v></c><c r="D2"><f>1+1</f><v>2</v></c>
<c r="E2" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="F2" t="n"><f>F1</f><v>-2.5</v></c>
<c r="G2"><f>SUM(A1:A2)</f></c><c r="H2" t="str"><f>""</f><v></v></c></row>)");
    QCOMPARE(lista(tabela.colunas), (QStringList{"a", "", "", "", "", ""}));
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{1.0, 0.0, texto("ax"), 2.0, texto("#DIV/0!"), -2.5}}));
}

void TesteLeitorXlsx::valores_nao_numericos_viram_texto() {
    const auto tabela = ler_dados(R"(<row r="1"><c r="A1"><v>1</v></c></row>
<row r="2"><c r="A2"><v>abc</v></c><c r="B2"><v>1e999</v></c><c r="C2"><v> 7 </v></c>
<c r="D2" t="d"><v>2003-09-29T00:00:00</v></c><c r="E2"><v>37893</v></c></row>)");
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{texto("abc"), texto("1e999"), 7.0,
                                            texto("2003-09-29T00:00:00"), 37893.0}}));
}

void TesteLeitorXlsx::celulas_esparsas() {
    const auto tabela = ler_dados(
        R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c><c r="D1"><v>4</v></c></row>
<row r="2"><c r="B2"><v>20</v></c><c r="D2"><v>40</v></c></row>
<row r="3"><c r="A3" s="1"/><c r="C3"><v>30</v></c></row>)");
    QCOMPARE(lista(tabela.colunas), (QStringList{"1", "2", "3", "4"}));
    COMPARAR_LINHAS(tabela.linhas,
                    (Linhas{{AUSENTE, 20.0, AUSENTE, 40.0}, {AUSENTE, AUSENTE, 30.0, AUSENTE}}));
}

void TesteLeitorXlsx::celulas_sem_referencia() {
    // Cells without r follow the one before; rows without r follow the row before.
    const auto tabela =
        ler_dados(R"(<row><c><v>1</v></c><c><v>2</v></c><c r="D1"><v>4</v></c><c><v>5</v></c></row>
<row><c r="B2"><v>20</v></c><c><v>30</v></c></row>
<row r="4"><c><v>100</v></c></row>)");
    QCOMPARE(lista(tabela.colunas), (QStringList{"1", "2", "", "4", "5"}));
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{AUSENTE, 20.0, 30.0, AUSENTE, AUSENTE},
                                           {AUSENTE, AUSENTE, AUSENTE, AUSENTE, AUSENTE},
                                           {100.0, AUSENTE, AUSENTE, AUSENTE, AUSENTE}}));
}

void TesteLeitorXlsx::linhas_puladas() {
    const auto tabela = ler_dados(
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c><c r="B1" t="inlineStr"><is><t>y</t></is></c></row>
<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row>
<row r="5"><c r="A5"><v>5</v></c></row>)");
    QCOMPARE(lista(tabela.colunas), (QStringList{"x", "y"}));
    COMPARAR_LINHAS(tabela.linhas,
                    (Linhas{{1.0, 2.0}, {AUSENTE, AUSENTE}, {AUSENTE, AUSENTE}, {5.0, AUSENTE}}));
}

void TesteLeitorXlsx::linhas_vazias_no_fim() {
    const auto tabela = ler_dados(R"(<row r="1"><c r="A1"><v>1</v></c></row>
<row r="2"><c r="A2"><v>2</v></c></row>
<row r="3"/>
<row r="4"><c r="A4" s="3"/><c r="Z4" s="3"><v></v></c></row>
<row r="9" spans="1:3"/>)");
    QCOMPARE(lista(tabela.colunas), QStringList{"1"});
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{2.0}}));
}

void TesteLeitorXlsx::largura_da_linha_mais_larga() {
    const auto tabela = ler_dados(R"(<row r="1"><c r="A1"><v>1</v></c></row>
<row r="2"><c r="A2"><v>2</v></c></row>
<row r="3"><c r="C3"><v>3</v></c></row>
<row r="4"><c r="B4"><v>4</v></c></row>)");
    QCOMPARE(lista(tabela.colunas), (QStringList{"1", "", ""}));
    COMPARAR_LINHAS(
        tabela.linhas,
        (Linhas{{2.0, AUSENTE, AUSENTE}, {AUSENTE, AUSENTE, 3.0}, {AUSENTE, 4.0, AUSENTE}}));
}

void TesteLeitorXlsx::planilha_vazia() {
    const auto tabela = ler_dados("");
    QVERIFY(tabela.colunas.empty());
    QVERIFY(tabela.linhas.empty());

    auto partes = partes_minimas("");
    trocar_parte(
        partes, "xl/worksheets/sheet1.xml",
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)");
    QVERIFY(quinzola::ler_planilha(zip_de(partes)).colunas.empty());

    // Only a header.
    const auto so_cabecalho = ler_dados(R"(<row r="1"><c r="B1"><v>7</v></c></row>)");
    QCOMPARE(lista(so_cabecalho.colunas), (QStringList{"", "7"}));
    QVERIFY(so_cabecalho.linhas.empty());
}

void TesteLeitorXlsx::prefixos_de_espaco_de_nomes() {
    auto partes = partes_minimas("");
    trocar_parte(
        partes, "xl/worksheets/sheet1.xml",
        R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>Concurso</x:t></x:is></x:c></x:row>
<x:row r="2"><x:c r="A2"><x:v>12</x:v></x:c></x:row></x:sheetData></x:worksheet>)");
    trocar_parte(
        partes, "xl/workbook.xml",
        R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets><x:sheet name="A" sheetId="1" rel:id="rId1"/></x:sheets></x:workbook>)");
    const auto tabela = quinzola::ler_planilha(zip_de(partes));
    QCOMPARE(lista(tabela.colunas), QStringList{"Concurso"});
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{12.0}}));
}

void TesteLeitorXlsx::folha_por_relacao_data() {
    QTest::addColumn<QString>("alvo");
    QTest::newRow("relativo") << "worksheets/dados.xml";
    QTest::newRow("absoluto") << "/xl/worksheets/dados.xml";
    QTest::newRow("com . e ..") << "./worksheets/../worksheets/dados.xml";
    QTest::newRow("caixa diferente") << "WorkSheets/Dados.xml";
    QTest::newRow("por cento") << "worksheets/dado%73.xml";
}

void TesteLeitorXlsx::folha_por_relacao() {
    QFETCH(QString, alvo);
    // The decoy sheet1.xml must not be read: the workbook points at dados.xml.
    auto partes =
        partes_minimas(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>isca</t></is></c></row>)");
    partes.emplace_back(
        "xl/worksheets/dados.xml",
        folha_xml(
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Concurso</t></is></c></row><row r="2"><c r="A2"><v>3</v></c></row>)"));
    trocar_parte(
        partes, "xl/_rels/workbook.xml.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target=")" +
            alvo.toStdString() + R"("/>
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="worksheets/sheet1.xml"/>
</Relationships>)");
    trocar_parte(
        partes, "xl/workbook.xml",
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Dados" sheetId="1" r:id="rId9"/></sheets></workbook>)");
    const auto tabela = quinzola::ler_planilha(zip_de(partes));
    QCOMPARE(lista(tabela.colunas), QStringList{"Concurso"});
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{3.0}}));
}

void TesteLeitorXlsx::livro_por_relacao_da_raiz() {
    auto partes = partes_minimas("");
    remover_parte(partes, "xl/workbook.xml");
    remover_parte(partes, "xl/_rels/workbook.xml.rels");
    remover_parte(partes, "xl/worksheets/sheet1.xml");
    trocar_parte(
        partes, "_rels/.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
<Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument" Target="/livro/principal.xml"/>
</Relationships>)");
    trocar_parte(
        partes, "livro/principal.xml",
        R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="f1"/></sheets></workbook>)");
    trocar_parte(
        partes, "livro/_rels/principal.xml.rels",
        R"(<Relationships><Relationship Id="f1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet" Target="folhas/a.xml"/>
<Relationship Id="t1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/sharedStrings" Target="textos.xml"/></Relationships>)");
    trocar_parte(
        partes, "livro/folhas/a.xml",
        folha_xml(
            R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><v>1</v></c></row>)"));
    trocar_parte(partes, "livro/textos.xml",
                 textos_xml({"<si><t>Nome</t></si>", "<si><t>Ana</t></si>"}));
    const auto tabela = quinzola::ler_planilha(zip_de(partes));
    QCOMPARE(lista(tabela.colunas), QStringList{"Nome"});
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{texto("Ana")}}));
}

void TesteLeitorXlsx::livro_sem_relacoes_da_raiz() {
    auto partes = partes_minimas(
        R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)");
    remover_parte(partes, "_rels/.rels");
    const auto tabela = quinzola::ler_planilha(zip_de(partes));
    QCOMPARE(lista(tabela.colunas), QStringList{"1"});
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{2.0}}));
}

void TesteLeitorXlsx::relacoes_demais_data() {
    QTest::addColumn<int>("quantas");
    QTest::addColumn<bool>("aceita");
    QTest::newRow("no limite") << 10'000 << true;
    QTest::newRow("uma a mais") << 10'001 << false;
}

void TesteLeitorXlsx::relacoes_demais() {
    // The workbook sits under a long folder, so relationships resolved against it each cost a
    // kilobyte; a package has no more parts than the reader's limit, nor needs more relations.
    QFETCH(int, quantas);
    QFETCH(bool, aceita);
    std::string pasta;
    for (int i = 0; i < 200; ++i) {
        pasta += "p/";
    }
    auto partes = partes_minimas("");
    remover_parte(partes, "xl/workbook.xml");
    remover_parte(partes, "xl/_rels/workbook.xml.rels");
    remover_parte(partes, "xl/worksheets/sheet1.xml");
    trocar_parte(partes, "_rels/.rels",
                 R"(<Relationships><Relationship Id="r1" Type="x/officeDocument" Target="/)" +
                     pasta + R"(livro.xml"/></Relationships>)");
    trocar_parte(partes, pasta + "livro.xml",
                 R"(<workbook xmlns:r="r"><sheets><sheet r:id="f"/></sheets></workbook>)");
    std::string relacoes = "<Relationships>";
    for (int i = 1; i < quantas; ++i) {
        relacoes += "<Relationship Id=\"" + std::to_string(i) + "\" Type=\"x/worksheet\"/>";
    }
    relacoes += R"(<Relationship Id="f" Type="x/worksheet" Target="a.xml"/></Relationships>)";
    trocar_parte(partes, pasta + "_rels/livro.xml.rels", relacoes);
    trocar_parte(partes, pasta + "a.xml",
                 folha_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                           R"(<row r="2"><c r="A2"><v>2</v></c></row>)"));
    const std::string bytes = zip_de(partes);
    if (aceita) {
        const auto tabela = quinzola::ler_planilha(bytes);
        QCOMPARE(lista(tabela.colunas), QStringList{"1"});
        COMPARAR_LINHAS(tabela.linhas, (Linhas{{2.0}}));
    } else {
        const QString mensagem = mensagem_de_erro(bytes, quinzola::MAX_PARTE_DESCOMPRIMIDA);
        QVERIFY2(mensagem.contains("relações demais em "), qPrintable(mensagem));
    }
}

void TesteLeitorXlsx::primeira_folha_de_calculo() {
    // A chart sheet first, then two worksheets: the first worksheet is read.
    auto partes =
        partes_minimas(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>primeira</t></is></c></row>)");
    partes.emplace_back(
        "xl/worksheets/sheet2.xml",
        folha_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>segunda</t></is></c></row>)"));
    trocar_parte(
        partes, "xl/workbook.xml",
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>
<sheet name="Grafico" sheetId="3" r:id="rId3"/><sheet name="Sem relacao" sheetId="4" r:id="rId404"/>
<sheet name="Um" sheetId="1" r:id="rId1"/><sheet name="Dois" sheetId="2" r:id="rId2"/></sheets></workbook>)");
    trocar_parte(
        partes, "xl/_rels/workbook.xml.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/>
</Relationships>)");
    QCOMPARE(lista(quinzola::ler_planilha(zip_de(partes)).colunas), QStringList{"primeira"});
}

void TesteLeitorXlsx::textos_compartilhados_em_outro_lugar() {
    auto partes = partes_minimas(
        R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)",
        std::vector<std::string>{"<si><t>errado</t></si>", "<si><t>errado</t></si>"});
    trocar_parte(
        partes, "xl/_rels/workbook.xml.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/textos/sst.xml"/>
</Relationships>)");
    partes.emplace_back("textos/sst.xml",
                        textos_xml({"<si><t>a</t></si>", "<si><t>certo</t></si>"}));
    QCOMPARE(lista(quinzola::ler_planilha(zip_de(partes)).colunas), QStringList{"certo"});
}

void TesteLeitorXlsx::sem_comprimir() {
    const auto partes = partes_minimas(
        R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)");
    const auto tabela = quinzola::ler_planilha(zip_de(partes, false));
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{2.0}}));
}

void TesteLeitorXlsx::nomes_com_barra_invertida() {
    // Some writers store "xl\\workbook.xml"; the part names still match.
    auto partes = partes_minimas(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    for (auto& [nome, conteudo] : partes) {
        std::replace(nome.begin(), nome.end(), '/', '\\');
    }
    QCOMPARE(lista(quinzola::ler_planilha(zip_de(partes)).colunas), QStringList{"1"});
}

void TesteLeitorXlsx::limites_de_excel_aceitos() {
    const auto larga = ler_dados(
        R"(<row r="1"><c r="XFD1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)");
    QCOMPARE(larga.colunas.size(), std::size_t{16384});
    QCOMPARE(larga.colunas.back(), std::string("1"));
    QCOMPARE(larga.linhas.size(), std::size_t{1});
    QCOMPARE(larga.linhas[0].size(), std::size_t{16384});

    const auto longa = ler_dados(
        R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="A1048576"><v>9</v></c></row>)");
    QCOMPARE(longa.linhas.size(), std::size_t{1048575});
    QVERIFY(std::holds_alternative<std::monostate>(longa.linhas.front()[0]));
    QCOMPARE(std::get<double>(longa.linhas.back()[0]), 9.0);
}

void TesteLeitorXlsx::limite_de_celulas() {
    // Header and two rows, four wide: 12 cells.
    const std::string bytes = pacote_minimo(R"(<row r="1"><c r="A1"><v>1</v></c></row>
<row r="2"><c r="B2"><v>2</v></c></row><row r="3"><c r="D3"><v>4</v></c></row>)");
    QCOMPARE(quinzola::ler_planilha(bytes, quinzola::MAX_PARTE_DESCOMPRIMIDA, 12).linhas.size(),
             std::size_t{2});
    try {
        quinzola::ler_planilha(bytes, quinzola::MAX_PARTE_DESCOMPRIMIDA, 11);
        QFAIL("11 células aceitas");
    } catch (const ErroFonte& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("mais de 11 células"), e.what());
    }
}

void TesteLeitorXlsx::bomba_zip() {
    // 1 MB of zeros deflates to about 1 KB; with a 64 KB limit the part is refused.
    auto partes = partes_minimas(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    trocar_parte(partes, "xl/worksheets/sheet1.xml", std::string(1024 * 1024, '\0'));
    const std::string bytes = zip_de(partes);
    QVERIFY(bytes.size() < 16 * 1024);
    const QString mensagem = mensagem_de_erro(bytes, 64 * 1024);
    QVERIFY2(mensagem.startsWith(QString::fromUtf8(PREFIXO)), qPrintable(mensagem));
    QVERIFY2(mensagem.contains("passa de 65536 bytes"), qPrintable(mensagem));

    // The same limit lets an ordinary workbook through.
    const auto oficial = planilha_oficial(20);
    QCOMPARE(quinzola::ler_planilha(oficial, 64 * 1024).linhas.size(), std::size_t{20});
}

void TesteLeitorXlsx::texto_compartilhado_repetido() {
    // One 20 KB shared string: every part is far below the 64 KB limit, but each cell that uses
    // it holds a copy, so the cells' texts together must stay within the limit too.
    const std::vector<std::string> itens{"<si><t>" + std::string(20 * 1024, 'x') + "</t></si>"};
    const auto linhas = [](int celulas) {
        std::string dados = R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2">)";
        for (int i = 0; i < celulas; ++i) {
            dados += R"(<c t="s"><v>0</v></c>)";
        }
        return dados + "</row>";
    };
    const auto tres = quinzola::ler_planilha(pacote_minimo(linhas(3), itens), 64 * 1024);
    QCOMPARE(tres.linhas.at(0).size(), std::size_t{3});
    QCOMPARE(std::get<std::string>(tres.linhas[0][2]).size(), std::size_t{20 * 1024});

    const QString mensagem = mensagem_de_erro(pacote_minimo(linhas(4), itens), 64 * 1024);
    QVERIFY2(mensagem.startsWith(QString::fromUtf8(PREFIXO)), qPrintable(mensagem));
    QVERIFY2(mensagem.contains("textos das células passam de 65536 bytes"), qPrintable(mensagem));
}

void TesteLeitorXlsx::tamanho_declarado_falso() {
    // Headers that claim 1000 bytes for a part that inflates to 1 MB: refused, not trusted.
    const std::string zeros(1024 * 1024, '0');
    const std::string bytes = zip_com_tamanho_falso("xl/workbook.xml", zeros, 1000);
    const QString mensagem = mensagem_de_erro(bytes, 64 * 1024);
    QVERIFY2(mensagem.startsWith(QString::fromUtf8(PREFIXO)), qPrintable(mensagem));

    // Claiming more than the limit is refused before inflating anything.
    const std::string grande = zip_com_tamanho_falso("xl/workbook.xml", "<a/>", 1u << 30);
    const QString outra = mensagem_de_erro(grande, 64 * 1024);
    QVERIFY2(outra.contains("passa de 65536 bytes"), qPrintable(outra));
}

namespace {

// Changes a 32-bit field of the entry `nome` in its local header and in its directory entry
// alike, as minizip wants the two to agree: the CRC at 14 and 16, the compressed size at 18 and
// 20, the size at 22 and 24.
std::string com_campo(std::string zip, const std::string& nome, std::size_t local,
                      std::size_t central,
                      const std::function<std::uint32_t(std::uint32_t)>& mudar) {
    const auto u16 = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[i]) |
                                        static_cast<unsigned char>(zip[i + 1]) << 8);
    };
    const auto trocar = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) {
            v = v << 8 | static_cast<unsigned char>(zip[i + static_cast<std::size_t>(k)]);
        }
        v = mudar(v);
        for (std::size_t k = 0; k < 4; ++k) {
            zip[i + k] = static_cast<char>(v >> (8 * k));
        }
    };
    int trocados = 0;
    for (std::size_t i = 0; i + 46 < zip.size(); ++i) {
        if (zip.compare(i, 4, "PK\x03\x04") == 0 && zip.compare(i + 30, u16(i + 26), nome) == 0) {
            trocar(i + local);
            ++trocados;
        } else if (zip.compare(i, 4, "PK\x01\x02") == 0 &&
                   zip.compare(i + 46, u16(i + 28), nome) == 0) {
            trocar(i + central);
            ++trocados;
        }
    }
    if (trocados != 2) {
        throw std::runtime_error("entrada não achada: " + nome);
    }
    return zip;
}

QByteArray em_bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string crc_trocado(std::string zip, const std::string& nome) {
    return com_campo(std::move(zip), nome, 14, 16, [](std::uint32_t v) { return v ^ 1u; });
}

} // namespace

void TesteLeitorXlsx::partes_comprimidas_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qulonglong>("max_parte");
    QTest::addColumn<QString>("erro");

    const qulonglong limite = quinzola::MAX_PARTE_DESCOMPRIMIDA;
    const std::string folha = "xl/worksheets/sheet1.xml";
    const std::string corrompida = "a parte xl/worksheets/sheet1.xml está corrompida";
    const std::string dados = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    // Past the size inflated in one call: zlib, in steps.
    const std::string grandes = dados + std::string(9u << 20, ' ');
    const std::string livro_grande(10u << 20, ' ');
    const std::string livro_corrompido = "a parte xl/workbook.xml está corrompida";

    QTest::newRow("deflada") << em_bytes(pacote_minimo(dados)) << limite << QString();
    QTest::newRow("deflada, CRC errado") << em_bytes(crc_trocado(pacote_minimo(dados), folha))
                                         << limite << QString::fromUtf8(corrompida);
    QTest::newRow("armazenada, CRC errado")
        << em_bytes(crc_trocado(zip_de(partes_minimas(dados), false), folha)) << limite
        << QString::fromUtf8(corrompida);
    QTest::newRow("armazenada, tamanho além dos bytes")
        << em_bytes(com_campo(zip_de(partes_minimas(dados), false), folha, 22, 24,
                              [](std::uint32_t v) { return v + 1; }))
        << limite << QString::fromUtf8(corrompida);
    QTest::newRow("grande, em passos") << em_bytes(pacote_minimo(grandes)) << limite << QString();
    QTest::newRow("grande, CRC errado") << em_bytes(crc_trocado(pacote_minimo(grandes), folha))
                                        << limite << QString::fromUtf8(corrompida);
    QTest::newRow("grande, declarada menor")
        << em_bytes(zip_com_tamanho_falso("xl/workbook.xml", livro_grande, 9u << 20)) << limite
        << QString::fromUtf8(livro_corrompido);
    QTest::newRow("grande, declarada maior")
        << em_bytes(zip_com_tamanho_falso("xl/workbook.xml", livro_grande, 11u << 20)) << limite
        << QString::fromUtf8(livro_corrompido);
    // Text that deflates poorly: a size one byte over is within what deflate could give, so only
    // the size's own check tells, not the bound on the ratio; one byte short, the last byte out
    // is the first past the room.
    std::string livro_variado;
    for (std::uint32_t i = 0; livro_variado.size() < (9u << 20); ++i) {
        livro_variado += std::to_string(i * 2654435761u) + ' ';
    }
    QTest::newRow("grande, um byte a mais declarado")
        << em_bytes(
               zip_com_tamanho_falso("xl/workbook.xml", livro_variado, livro_variado.size() + 1))
        << limite << QString::fromUtf8(livro_corrompido);
    QTest::newRow("grande, um byte a menos declarado")
        << em_bytes(
               zip_com_tamanho_falso("xl/workbook.xml", livro_variado, livro_variado.size() - 1))
        << limite << QString::fromUtf8(livro_corrompido);
    QTest::newRow("pequena, declarada maior")
        << em_bytes(zip_com_tamanho_falso("xl/workbook.xml", "<a/>", 5)) << limite
        << QString::fromUtf8(livro_corrompido);
    // 1 GB from a few bytes is more than deflate can make: refused before taking the memory.
    QTest::newRow("além do que o deflate dá")
        << em_bytes(zip_com_tamanho_falso("xl/workbook.xml", "<a/>", 1u << 30))
        << (qulonglong{2} << 30) << QString::fromUtf8(livro_corrompido);
    QTest::newRow("bytes comprimidos além do fim")
        << em_bytes(com_campo(pacote_minimo(dados), folha, 18, 20,
                              [](std::uint32_t) { return 0x00FFFFFFu; }))
        << limite << "arquivo zip incompleto ou corrompido";
}

void TesteLeitorXlsx::partes_comprimidas() {
    // Every part comes out whole, at exactly its declared size with its CRC, or not at all,
    // whichever way it is inflated.
    QFETCH(QByteArray, bytes);
    QFETCH(qulonglong, max_parte);
    QFETCH(QString, erro);
    const std::string zip(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (erro.isEmpty()) {
        const auto tabela = quinzola::ler_planilha(zip, max_parte);
        QCOMPARE(lista(tabela.colunas), QStringList{"1"});
        QVERIFY(tabela.linhas.empty());
        return;
    }
    const QString mensagem = mensagem_de_erro(zip, max_parte);
    QVERIFY2(mensagem == QString::fromUtf8(PREFIXO) + erro + ")", qPrintable(mensagem));
}

void TesteLeitorXlsx::grade_esparsa_recusada() {
    // Two cells, 1.5 KB: a grid 16,384 wide and 1,200 long is far beyond a draw history.
    const std::string bytes = planilha_xfd1_a1200();
    QVERIFY(bytes.size() < 2048);
    const QString mensagem = mensagem_de_erro(bytes, quinzola::MAX_PARTE_DESCOMPRIMIDA);
    QVERIFY2(mensagem.startsWith(QString::fromUtf8(PREFIXO)), qPrintable(mensagem));
    QVERIFY2(mensagem.contains("planilha grande demais: mais de 1500000 células"),
             qPrintable(mensagem));
}

void TesteLeitorXlsx::milhoes_de_elementos_vazios() {
    // Millions of elements in a few kilobytes: read without a tree, they hold no cells.
    const std::string bytes = planilha_elementos_vazios(3'000'000);
    QVERIFY(bytes.size() < 64 * 1024);
    const auto tabela = quinzola::ler_planilha(bytes);
    QVERIFY(tabela.colunas.empty());
    QVERIFY(tabela.linhas.empty());
}

void TesteLeitorXlsx::parada_vista_em_blocos_minusculos() {
    // Tiny deflate blocks, each with its own code, cost an inflater most per byte of stream: a
    // stream of them is not inflated in one uninterruptible go, the stop is looked at as it goes.
    // No sheet is made of 'A's: the read ends in a refusal once the part is out.
    const auto vistas_ao_inflar = [](const std::string& bytes) -> std::optional<std::size_t> {
        std::size_t vistas = 0;
        const quinzola::Parada parada(std::stop_token(), [&vistas](quinzola::EtapaCarga etapa) {
            vistas += etapa == quinzola::EtapaCarga::DESCOMPRESSAO ? 1 : 0;
        });
        try {
            quinzola::ler_planilha(bytes, quinzola::MAX_PARTE_DESCOMPRIMIDA,
                                   quinzola::MAX_CELULAS_PLANILHA, parada);
        } catch (const ErroFonte&) {
            return vistas;
        }
        return std::nullopt;
    };
    const std::string grande = planilha_blocos_minusculos(2u << 20);
    QVERIFY(grande.size() > (1u << 20));
    const auto com_pequena = vistas_ao_inflar(planilha_blocos_minusculos(1));
    const auto com_grande = vistas_ao_inflar(grande);
    QVERIFY(com_pequena && com_grande);
    const std::size_t a_mais = *com_grande - *com_pequena;
    // At least once for every 512 KB of stream.
    QVERIFY2(
        a_mais >= grande.size() / (512u * 1024u),
        qPrintable(QStringLiteral("%1 looks more for %2 bytes").arg(a_mais).arg(grande.size())));
}

void TesteLeitorXlsx::linha_larga_sem_referencias() {
    // Cells without references, each one column to the right of the one before: the row grows
    // to Excel's full width.
    const std::string bytes = planilha_linha_sem_referencias(16'384);
    QVERIFY(bytes.size() < 4096);
    const auto tabela = quinzola::ler_planilha(bytes);
    QCOMPARE(tabela.colunas.size(), std::size_t{16'384});
    QCOMPARE(tabela.colunas.front(), std::string("Bola1"));
    QCOMPARE(tabela.colunas.back(), std::string());
    QCOMPARE(tabela.linhas.size(), std::size_t{1});
    QCOMPARE(std::get<double>(tabela.linhas[0].front()), 7.0);
    QCOMPARE(std::get<double>(tabela.linhas[0].back()), 7.0);
}

void TesteLeitorXlsx::cabecalho_de_nomes_longos_iguais() {
    // One shared string of 1,900 characters names all 16,384 columns: every one is a number
    // column, and the k-th of the equal names is the k-th column.
    const std::string bytes = planilha_cabecalho_bola_longo(16'384, 1'900);
    QVERIFY(bytes.size() < 4096);
    const auto tabela = quinzola::ler_planilha(bytes);
    QCOMPARE(tabela.colunas.size(), std::size_t{16'384});
    QCOMPARE(tabela.colunas.back().size(), std::size_t{1'900});
    QVERIFY(tabela.colunas.back().starts_with("bola"));
    QVERIFY(tabela.linhas.empty());
    const auto colunas = quinzola::detectar_colunas(tabela);
    QCOMPARE(colunas.size(), std::size_t{16'384});
    const auto indices = quinzola::indices_colunas(tabela, colunas);
    QCOMPARE(indices.size(), std::size_t{16'384});
    for (std::size_t k = 0; k < indices.size(); ++k) {
        QCOMPARE(indices[k], k);
    }
}

void TesteLeitorXlsx::planilha_densa_no_limite() {
    // As many cells as a 512 KB sheet holds, up to 20,000: at the limit it loads, one cell
    // under it is refused.
    const std::size_t max_parte = 512 * 1024;
    const std::string bytes = planilha_densa(1024 * 1024, max_parte, 20'000);
    QVERIFY(bytes.size() > 700 * 1024);
    const auto tabela = quinzola::ler_planilha(bytes, max_parte, 20'000);
    QCOMPARE(tabela.colunas.size(), std::size_t{1000});
    QCOMPARE(tabela.linhas.size(), std::size_t{19});
    QCOMPARE(std::get<double>(tabela.linhas.back().back()), 1.0);
    try {
        quinzola::ler_planilha(bytes, max_parte, 19'999);
        QFAIL("acima do limite de células");
    } catch (const ErroFonte& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("mais de 19999 células"), e.what());
    }
}

void TesteLeitorXlsx::mensagens_curtas_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inicio_do_trecho");

    const auto bytes = [](const std::string& s) {
        return QByteArray(s.data(), qsizetype(s.size()));
    };
    const std::string longo(5000, 'n');
    const std::string dados_ok = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";

    auto partes = partes_minimas(dados_ok);
    trocar_parte(
        partes, "xl/_rels/workbook.xml.rels",
        R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/)" + longo +
            R"(.xml"/></Relationships>)");
    QTest::newRow("parte ausente de nome longo") << bytes(zip_de(partes)) << "parte ausente: xl";

    partes = partes_minimas(dados_ok);
    trocar_parte(partes, "_rels/.rels",
                 R"(<Relationships><Relationship Id="r" Type="x/officeDocument" Target=")" +
                     std::string(39, 'n') + "\xC3\xA7" + longo + R"("/></Relationships>)");
    QTest::newRow("livro de nome longo") << bytes(zip_de(partes)) << "parte ausente: nnn";

    QTest::newRow("referência longa")
        << bytes(pacote_minimo(R"(<row r="1"><c r="A)" + longo + R"("><v>1</v></c></row>)"))
        << "referência de célula inválida: \"Annn";
    QTest::newRow("número de linha longo")
        << bytes(pacote_minimo(R"(<row r=")" + std::string(3000, '9') + R"("/>)"))
        << "número de linha inválido: \"999";

    partes = partes_minimas(dados_ok);
    // Long, yet short enough to be a part the reader finds.
    const std::string nome_longo(1000, 'n');
    trocar_parte(partes, "xl/_rels/workbook.xml.rels",
                 R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target=")" +
                     nome_longo + R"("/></Relationships>)");
    partes.emplace_back("xl/" + nome_longo, "<worksheet><sheetData><row></sheetData></worksheet>");
    QTest::newRow("XML malformado em parte de nome longo")
        << bytes(zip_de(partes)) << "XML malformado em xl/nnn";
}

void TesteLeitorXlsx::mensagens_curtas() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inicio_do_trecho);
    const QString mensagem =
        mensagem_de_erro(std::string(bytes.constData(), std::size_t(bytes.size())),
                         quinzola::MAX_PARTE_DESCOMPRIMIDA);
    QVERIFY2(mensagem.startsWith(QString::fromUtf8(PREFIXO)), qPrintable(mensagem));
    QVERIFY2(mensagem.contains(inicio_do_trecho), qPrintable(mensagem));
    // The piece quoted is cut where marked, and the whole message fits a short box.
    QVERIFY2(mensagem.contains(QString::fromUtf8("…")), qPrintable(mensagem));
    QVERIFY2(quinzola::contar_caracteres(mensagem.toStdString()) <= quinzola::MAX_MENSAGEM,
             qPrintable(mensagem));
    QVERIFY2(!mensagem.contains(QChar::ReplacementCharacter), qPrintable(mensagem));
}

void TesteLeitorXlsx::dados_invalidos_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detalhe");

    const auto bytes = [](const std::string& s) {
        return QByteArray(s.data(), qsizetype(s.size()));
    };
    const std::string valida = planilha_oficial(3);
    const std::string dados_ok = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";

    QTest::newRow("vazio") << QByteArray() << "nenhum dado";
    QTest::newRow("não é zip") << QByteArray("isto não é uma planilha, só texto qualquer")
                               << "(não é um arquivo zip)";
    QTest::newRow("página HTML")
        << QByteArray("<!DOCTYPE "
                      "html>\n<html><head><title>Erro</title></head><body>Manutenção</body></html>")
        << "HTML";
    QTest::newRow("JSON") << QByteArray(R"({"erro": "serviço indisponível"})") << "zip";
    QTest::newRow("zip truncado") << bytes(valida.substr(0, valida.size() / 2))
                                  << "(arquivo zip incompleto ou corrompido)";
    QTest::newRow("zip sem o fim") << bytes(valida.substr(0, valida.size() - 10)) << "";
    QTest::newRow("só o cabeçalho local")
        << QByteArray("PK\x03\x04", 4) << "(arquivo zip incompleto ou corrompido)";

    // The sheet marked as bzip2 (method 12) in its local and central headers.
    std::string bzip2 = zip_de(partes_minimas(dados_ok));
    const std::string nome_folha = "xl/worksheets/sheet1.xml";
    const auto local = bzip2.find(nome_folha);
    const auto central = bzip2.find(nome_folha, local + 1);
    QVERIFY(local != std::string::npos && central != std::string::npos);
    QVERIFY(bzip2.compare(local - 30, 4, "PK\x03\x04") == 0 &&
            bzip2.compare(central - 46, 4, "PK\x01\x02") == 0);
    bzip2[local - 30 + 8] = 12;
    bzip2[central - 46 + 10] = 12;
    QTest::newRow("método de compressão desconhecido")
        << bytes(bzip2) << "(a parte xl/worksheets/sheet1.xml não pode ser lida)";

    // Flip bytes inside the sheet's deflated data, just after its local header and name.
    std::string corrompida = zip_de(partes_minimas(std::string(2000, ' ') + dados_ok));
    const auto inicio_folha = corrompida.find("xl/worksheets/sheet1.xml");
    for (std::size_t i = inicio_folha + 26; i < inicio_folha + 40; ++i) {
        corrompida[i] = static_cast<char>(corrompida[i] ^ 0x5A);
    }
    QTest::newRow("dados comprimidos corrompidos") << bytes(corrompida) << "sheet1.xml";

    // A stored part has no deflate stream to break: only its CRC tells that a draw's 7 became 8.
    std::string armazenada = zip_de(
        partes_minimas(
            R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>7</v></c></row>)"),
        false);
    const auto sete = armazenada.find("<v>7</v>");
    QVERIFY(sete != std::string::npos &&
            armazenada.find("<v>7</v>", sete + 1) == std::string::npos);
    armazenada[sete + 3] = '8';
    QTest::newRow("CRC errado numa parte armazenada") << bytes(armazenada) << "sheet1.xml";

    auto partes = partes_minimas(dados_ok);
    remover_parte(partes, "xl/workbook.xml");
    QTest::newRow("sem workbook.xml") << bytes(zip_de(partes)) << "parte ausente: xl/workbook.xml";

    partes = partes_minimas(dados_ok);
    remover_parte(partes, "xl/_rels/workbook.xml.rels");
    QTest::newRow("sem relações do livro")
        << bytes(zip_de(partes)) << "parte ausente: xl/_rels/workbook.xml.rels";

    partes = partes_minimas(dados_ok);
    remover_parte(partes, "xl/worksheets/sheet1.xml");
    QTest::newRow("sem a folha") << bytes(zip_de(partes))
                                 << "parte ausente: xl/worksheets/sheet1.xml";

    partes = partes_minimas(dados_ok);
    trocar_parte(partes, "xl/workbook.xml", "<workbook><sheets></sheets></workbook>");
    QTest::newRow("livro sem folhas") << bytes(zip_de(partes)) << "nenhuma folha";

    partes = partes_minimas(dados_ok);
    trocar_parte(partes, "xl/worksheets/sheet1.xml",
                 folha_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"));
    QTest::newRow("folha malformada")
        << bytes(zip_de(partes)) << "XML malformado em xl/worksheets/sheet1.xml";

    partes = partes_minimas(dados_ok);
    trocar_parte(partes, "xl/workbook.xml", "<workbook><sheets>");
    QTest::newRow("livro malformado")
        << bytes(zip_de(partes)) << "XML malformado em xl/workbook.xml";

    partes = partes_minimas(dados_ok);
    trocar_parte(partes, "xl/_rels/workbook.xml.rels",
                 "<Relationships><Relationship Id=\"rId1\" </Relationships>");
    QTest::newRow("relações malformadas") << bytes(zip_de(partes)) << "XML malformado";

    partes = partes_minimas(dados_ok, std::vector<std::string>{"<si><t>a</si>"});
    QTest::newRow("textos malformados")
        << bytes(zip_de(partes)) << "XML malformado em xl/sharedStrings.xml";

    partes = partes_minimas(dados_ok);
    trocar_parte(partes, "xl/worksheets/sheet1.xml", "");
    QTest::newRow("folha vazia") << bytes(zip_de(partes)) << "XML malformado";

    partes = partes_minimas(dados_ok);
    trocar_parte(partes, "xl/worksheets/sheet1.xml", "<html><body>oi</body></html>");
    QTest::newRow("folha que não é folha") << bytes(zip_de(partes)) << "não é uma folha de cálculo";

    const auto folha_com = [&](const std::string& xml) {
        auto com = partes_minimas(dados_ok);
        trocar_parte(com, "xl/worksheets/sheet1.xml", xml);
        return bytes(zip_de(com));
    };
    QTest::newRow("etiqueta de fim trocada")
        << folha_com(folha_xml(R"(<row r="1"><c r="A1"><v>1</c></v></row>)"))
        << "XML malformado em xl/worksheets/sheet1.xml, posição";
    QTest::newRow("elemento aberto no fim")
        << folha_com(R"(<worksheet><sheetData><row r="1"/></sheetData>)") << "XML malformado";
    QTest::newRow("segunda raiz") << folha_com(R"(<worksheet><sheetData/></worksheet><worksheet/>)")
                                  << "XML malformado";
    QTest::newRow("texto fora da raiz")
        << folha_com(R"(<worksheet><sheetData/></worksheet>lixo)") << "XML malformado";
    QTest::newRow("DTD") << folha_com(R"(<!DOCTYPE w [<!ENTITY e "x">]><worksheet/>)")
                         << "XML malformado";
    QTest::newRow("atributo sem aspas")
        << folha_com(folha_xml(R"(<row r=1><c r="A1"><v>1</v></c></row>)")) << "XML malformado";
    QTest::newRow("atributos colados")
        << folha_com(folha_xml(R"(<row r="1"s="2"/>)")) << "XML malformado";
    QTest::newRow("< num valor de atributo")
        << folha_com(folha_xml(R"(<row r="1<"/>)")) << "XML malformado";
    // Cited where the tag begins: nothing past the part's end is read for the closing quote.
    QTest::newRow("valor de atributo sem fim")
        << folha_com(R"(<worksheet xmlns="x)")
        << "(XML malformado em xl/worksheets/sheet1.xml, posição 0)";
    QTest::newRow("comentário sem fim")
        << folha_com(folha_xml(R"(<row r="1"/><!-- sem fim)")) << "XML malformado";
    QTest::newRow("CDATA sem fim")
        << folha_com(folha_xml(R"(<row r="1"><c><v><![CDATA[1</v></c></row>)")) << "XML malformado";
    QTest::newRow("etiqueta sem nome")
        << folha_com(folha_xml(R"(<row r="1">< c/></row>)")) << "XML malformado";
    std::string funda = "<worksheet>";
    for (int i = 0; i < 200; ++i) {
        funda += "<a>";
    }
    for (int i = 0; i < 200; ++i) {
        funda += "</a>";
    }
    QTest::newRow("aninhado demais") << folha_com(funda + "</worksheet>") << "aninhado demais";
    std::string atributos = "<worksheet";
    for (int i = 0; i < 300; ++i) {
        atributos += " a" + std::to_string(i) + "=\"\"";
    }
    QTest::newRow("atributos demais") << folha_com(atributos + "/>") << "atributos demais";

    partes = partes_minimas(dados_ok);
    for (int i = 0; i < 10'000; ++i) {
        partes.emplace_back("x/" + std::to_string(i), "");
    }
    QTest::newRow("partes demais")
        << bytes(zip_de(partes, false)) << "arquivo zip com mais de 10000 partes";

    QTest::newRow("texto compartilhado inexistente")
        << bytes(pacote_minimo(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)",
                               std::vector<std::string>{"<si><t>a</t></si>"}))
        << "índice de texto compartilhado";
    QTest::newRow("texto compartilhado sem tabela")
        << bytes(pacote_minimo(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"))
        << "índice de texto compartilhado";
    QTest::newRow("índice negativo")
        << bytes(pacote_minimo(R"(<row r="1"><c r="A1" t="s"><v>-1</v></c></row>)",
                               std::vector<std::string>{"<si><t>a</t></si>"}))
        << "índice de texto compartilhado";

    QTest::newRow("coluna além de XFD")
        << bytes(pacote_minimo(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"))
        << "referência de célula inválida";
    QTest::newRow("coluna de quatro letras")
        << bytes(pacote_minimo(R"(<row r="1"><c r="AAAA1"><v>1</v></c></row>)"))
        << "referência de célula inválida";
    QTest::newRow("referência sem letras")
        << bytes(pacote_minimo(R"(<row r="1"><c r="12"><v>1</v></c></row>)"))
        << "referência de célula inválida";
    QTest::newRow("referência na linha zero")
        << bytes(pacote_minimo(R"(<row r="1"><c r="A0"><v>1</v></c></row>)"))
        << "referência de célula inválida";
    QTest::newRow("referência com lixo")
        << bytes(pacote_minimo(R"(<row r="1"><c r="A1x"><v>1</v></c></row>)"))
        << "referência de célula inválida";
    QTest::newRow("linha além de 1048576")
        << bytes(pacote_minimo(R"(<row r="1048577"><c r="A1"><v>1</v></c></row>)"))
        << "número de linha inválido";
    QTest::newRow("linha enorme")
        << bytes(pacote_minimo(R"(<row r="99999999999999999999999"><c r="A1"><v>1</v></c></row>)"))
        << "número de linha inválido";
    QTest::newRow("linha zero") << bytes(pacote_minimo(R"(<row r="0"/>)"))
                                << "número de linha inválido";
    QTest::newRow("linha sem r depois da última")
        << bytes(pacote_minimo(R"(<row r="1048576"/><row><c><v>1</v></c></row>)"))
        << "linhas demais";
    QTest::newRow("célula sem r depois de XFD")
        << bytes(pacote_minimo(R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)"))
        << "colunas demais";
    QTest::newRow("células demais: muitas linhas")
        << bytes(pacote_minimo(
               R"(<row r="1"><c r="T1"><v>1</v></c></row><row r="1048576"><c r="A1048576"><v>1</v></c></row>)"))
        << "planilha grande demais";
    QTest::newRow("células demais: largura depois")
        << bytes(pacote_minimo(
               R"(<row r="1048576"><c r="A1048576"><v>1</v></c><c r="XFD1048576"><v>1</v></c></row>)"))
        << "planilha grande demais";
}

void TesteLeitorXlsx::dados_invalidos() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detalhe);
    const QString mensagem =
        mensagem_de_erro(std::string(bytes.constData(), std::size_t(bytes.size())),
                         quinzola::MAX_PARTE_DESCOMPRIMIDA);
    QVERIFY2(!mensagem.isEmpty(), "ler_planilha aceitou os dados");
    QVERIFY2(mensagem.startsWith(QString::fromUtf8(PREFIXO)), qPrintable(mensagem));
    QVERIFY2(mensagem.endsWith(')'), qPrintable(mensagem));
    QVERIFY2(mensagem.contains(detalhe), qPrintable(mensagem));
}

void TesteLeitorXlsx::rotular_por_concurso_data() {
    QTest::addColumn<std::vector<std::string>>("colunas");
    QTest::addColumn<Linhas>("linhas");
    QTest::addColumn<bool>("rotula");

    const std::vector<std::string> maiuscula{"Concurso", "Bola1"};
    QTest::newRow("Concurso inteiros")
        << maiuscula << Linhas{{1.0, 5.0}, {2.0, 6.0}, {1500.0, 7.0}} << true;
    QTest::newRow("concurso minúsculo")
        << std::vector<std::string>{"concurso", "Bola1"} << Linhas{{7.0, 5.0}} << true;
    QTest::newRow("CONCURSO com 2.5")
        << std::vector<std::string>{"CONCURSO", "Bola1"} << Linhas{{1.0, 5.0}, {2.5, 6.0}} << false;
    QTest::newRow("texto") << maiuscula << Linhas{{1.0, 5.0}, {texto("2"), 6.0}} << false;
    QTest::newRow("ausente") << maiuscula << Linhas{{1.0, 5.0}, {AUSENTE, 6.0}} << false;
    QTest::newRow("dois concursos")
        << std::vector<std::string>{"Concurso", "concurso"} << Linhas{{1.0, 1.0}} << false;
    QTest::newRow("sem concurso") << std::vector<std::string>{"Numero", "Bola1"}
                                  << Linhas{{1.0, 5.0}} << false;
    QTest::newRow("nome que só contém")
        << std::vector<std::string>{"Concurso nº", "Bola1"} << Linhas{{1.0, 5.0}} << false;
    QTest::newRow("fora de long long") << maiuscula << Linhas{{1e19, 5.0}} << false;
    QTest::newRow("infinito") << maiuscula << Linhas{{HUGE_VAL, 5.0}} << false;
    QTest::newRow("negativos e zero") << maiuscula << Linhas{{-4.0, 5.0}, {0.0, 5.0}} << true;
}

void TesteLeitorXlsx::rotular_por_concurso() {
    QFETCH(std::vector<std::string>, colunas);
    QFETCH(Linhas, linhas);
    QFETCH(bool, rotula);
    TabelaHistorico tabela;
    tabela.colunas = colunas;
    tabela.linhas = linhas;
    // Labels left from before never survive a failed labelling.
    tabela.rotulos = std::vector<long long>(linhas.size(), -99);
    quinzola::rotular_por_concurso(tabela);
    QCOMPARE(tabela.rotulos.has_value(), rotula);
    if (rotula) {
        std::vector<long long> esperados;
        for (const auto& linha : linhas) {
            esperados.push_back(static_cast<long long>(std::get<double>(linha[0])));
        }
        QCOMPARE(*tabela.rotulos, esperados);
        QCOMPARE(tabela.rotulo(0), esperados[0]);
    } else {
        QCOMPARE(tabela.rotulo(0), 0LL);
    }
}

// The zip's "encrypted" bit set on every entry, in its local header and in the central directory,
// as an archiver that encrypts the parts with a password sets it.
std::string cifrado(std::string zip) {
    for (std::size_t i = 0; i + 10 < zip.size(); ++i) {
        if (zip.compare(i, 4, "PK\x03\x04") == 0) {
            zip[i + 6] = char(zip[i + 6] | 1);
        } else if (zip.compare(i, 4, "PK\x01\x02") == 0) {
            zip[i + 8] = char(zip[i + 8] | 1);
        }
    }
    return zip;
}

void TesteLeitorXlsx::planilha_cifrada() {
    // The bit is looked at before the part is inflated: its bytes mean nothing without the
    // password, so anything else would name a corruption the player cannot mend.
    const std::string bytes = cifrado(pacote_minimo(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"));
    const QString mensagem = mensagem_de_erro(bytes, quinzola::MAX_PARTE_DESCOMPRIMIDA);
    QVERIFY2(mensagem.contains("protegida por senha"), qPrintable(mensagem));
}

void TesteLeitorXlsx::referencias_minusculas() {
    const auto tabela =
        ler_dados(R"(<row r="1"><c r="a1"><v>10</v></c><c r="b1"><v>11</v></c></row>)"
                  R"(<row r="2"><c r="b2"><v>7</v></c></row>)");
    QCOMPARE(lista(tabela.colunas), (QStringList{"10", "11"}));
    COMPARAR_LINHAS(tabela.linhas, (Linhas{{AUSENTE, 7.0}}));
}

void TesteLeitorXlsx::partes_no_limite_data() {
    QTest::addColumn<int>("partes");
    QTest::addColumn<bool>("aceita");
    // The reader takes a package of up to 10,000 parts.
    QTest::newRow("no limite") << 10'000 << true;
    QTest::newRow("uma a mais") << 10'001 << false;
}

void TesteLeitorXlsx::partes_no_limite() {
    QFETCH(int, partes);
    QFETCH(bool, aceita);
    auto pacote = partes_minimas(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                 R"(<row r="2"><c r="A2"><v>2</v></c></row>)");
    for (int i = int(pacote.size()); i < partes; ++i) {
        pacote.emplace_back("x/" + std::to_string(i), "");
    }
    QCOMPARE(int(pacote.size()), partes);
    const std::string bytes = zip_de(pacote, false);
    if (aceita) {
        const auto tabela = quinzola::ler_planilha(bytes);
        COMPARAR_LINHAS(tabela.linhas, (Linhas{{2.0}}));
    } else {
        const QString mensagem = mensagem_de_erro(bytes, quinzola::MAX_PARTE_DESCOMPRIMIDA);
        QVERIFY2(mensagem.contains("mais de 10000 partes"), qPrintable(mensagem));
    }
}

QTEST_APPLESS_MAIN(TesteLeitorXlsx)
#include "tst_leitor_xlsx.moc"
