#include "apoio_exportar.h"
#include "area_temporaria_pequena.h"
#include "export/exportar.h"
#include "history/fonte_resultados.h"
#include "history/xlsx/leitor_xlsx.h"
#include "planilha_conferida.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unzip.h>
#ifdef QUINZOLA_FECHAMENTO_ENVOLVIDO
#include <xlsxwriter.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using quinzola::salvar_xlsx;

#ifdef QUINZOLA_FECHAMENTO_ENVOLVIDO
// The library's close, through the linker (--wrap): it runs as it ships, and then, when a test
// asks, reports the failure it would give if the disk failed as it ended the package.
// Or it reports success for a package cut to half its size, as a failing disk could leave it.
namespace {
lxw_error falha_do_fechamento = LXW_NO_ERROR;
bool cortar_o_pacote = false;
} // namespace
extern "C" lxw_error __real_workbook_close(lxw_workbook* livro);
extern "C" lxw_error __wrap_workbook_close(lxw_workbook* livro) {
    const std::string nome = livro && livro->filename ? livro->filename : "";
    const lxw_error erro = __real_workbook_close(livro);
    if (erro == LXW_NO_ERROR && cortar_o_pacote && !nome.empty()) {
        std::filesystem::resize_file(nome, std::filesystem::file_size(nome) / 2);
    }
    return erro != LXW_NO_ERROR ? erro : falha_do_fechamento;
}
#endif

namespace {

// One part of the package, or nothing when it is missing.
std::optional<QByteArray> ler_parte(const QString& arquivo, const char* parte) {
    unzFile zip = unzOpen64(arquivo.toLocal8Bit().constData());
    if (!zip) {
        return std::nullopt;
    }
    std::optional<QByteArray> conteudo;
    if (unzLocateFile(zip, parte, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        QByteArray bytes;
        char bloco[16384];
        int lidos = 0;
        while ((lidos = unzReadCurrentFile(zip, bloco, sizeof bloco)) > 0) {
            bytes.append(bloco, lidos);
        }
        if (unzCloseCurrentFile(zip) == UNZ_OK && lidos == 0) {
            conteudo = bytes;
        }
    }
    unzClose(zip);
    return conteudo;
}

// Points the system's temporary folder elsewhere for the life of the object.
class PastaTemporariaDoSistema {
public:
    explicit PastaTemporariaDoSistema(const QString& pasta) {
        for (const char* nome : VARIAVEIS) {
            antes_.push_back({qEnvironmentVariableIsSet(nome), qgetenv(nome)});
            qputenv(nome, QFile::encodeName(pasta));
        }
    }
    ~PastaTemporariaDoSistema() {
        for (std::size_t i = 0; i < std::size(VARIAVEIS); ++i) {
            if (antes_[i].first) {
                qputenv(VARIAVEIS[i], antes_[i].second);
            } else {
                qunsetenv(VARIAVEIS[i]);
            }
        }
    }

private:
    // Where the system's temporary folder comes from: GetTempPathW reads TMP, then TEMP.
#ifdef _WIN32
    static constexpr const char* VARIAVEIS[] = {"TMP", "TEMP"};
#else
    static constexpr const char* VARIAVEIS[] = {"TMPDIR"};
#endif
    std::vector<std::pair<bool, QByteArray>> antes_;
};

#ifndef _WIN32
// Whether the workbook at `arquivo` reads back as exactly these bets.
bool igual_aos_jogos(const QString& arquivo, const std::vector<std::vector<int>>& jogos) {
    const QByteArray bytes = apoio::ler_arquivo(arquivo);
    quinzola::TabelaHistorico tabela;
    try {
        tabela = quinzola::ler_planilha(std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception&) {
        return false;
    }
    if (tabela.num_linhas() != jogos.size()) {
        return false;
    }
    for (std::size_t l = 0; l < jogos.size(); ++l) {
        for (std::size_t c = 0; c < jogos[l].size(); ++c) {
            const double* numero = std::get_if<double>(&tabela.linhas[l].at(c));
            if (!numero || *numero != jogos[l][c]) {
                return false;
            }
        }
    }
    return true;
}
#endif

qsizetype ocorrencias(const QByteArray& texto, const char* trecho) {
    return texto.count(QByteArray(trecho));
}

} // namespace

class TesteExportarXlsx : public QObject {
    Q_OBJECT

private slots:
    void relida_pelo_leitor_data();
    void relida_pelo_leitor();
    void uma_folha_chamada_sheet1_data();
    void uma_folha_chamada_sheet1();
    void substitui_arquivo_anterior();
    void jogo_largo_demais_preserva_o_anterior_data();
    void jogo_largo_demais_preserva_o_anterior();
    void rascunho_some_da_pasta_temporaria_data();
    void rascunho_some_da_pasta_temporaria();
    void sem_pasta_temporaria_preserva_o_anterior();
    void conferencia_data();
    void conferencia();
#ifndef _WIN32
    // Workbooks written here with the library itself, linked on Linux.
    void cabecalho_conferido_data();
    void cabecalho_conferido();
#endif
#ifdef QUINZOLA_FECHAMENTO_ENVOLVIDO
    void fechamento_recusado_data();
    void fechamento_recusado();
    void pacote_cortado_com_espaco_de_sobra();
#endif
#ifndef _WIN32
    // A tmpfs of its own: Linux only.
    void pasta_temporaria_pequena_data();
    void pasta_temporaria_pequena();
    void pasta_temporaria_sem_lugar_para_o_rascunho();
#endif
};

void TesteExportarXlsx::relida_pelo_leitor_data() {
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<int>("tamanho");
    for (int quantidade : {0, 3, 100}) {
        // One number a bet: the narrowest sheet, header and all.
        for (int tamanho : {1, 15, 20}) {
            QTest::addRow("%d jogos de %d", quantidade, tamanho) << quantidade << tamanho;
        }
    }
}

void TesteExportarXlsx::relida_pelo_leitor() {
    QFETCH(int, quantidade);
    QFETCH(int, tamanho);
    const auto jogos = apoio::jogos_de_teste(quantidade, tamanho);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");

    const auto motivo = apoio::falha_de([&] { salvar_xlsx(apoio::caminho(destino), jogos); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});

    const QByteArray bytes = apoio::ler_arquivo(destino);
    quinzola::TabelaHistorico tabela;
    try {
        tabela = quinzola::ler_planilha(std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }

    if (quantidade == 0) {
        QVERIFY(tabela.colunas.empty());
        QCOMPARE(tabela.num_linhas(), std::size_t{0});
        return;
    }
    QCOMPARE(tabela.colunas.size(), std::size_t(tamanho));
    for (int c = 0; c < tamanho; ++c) {
        QCOMPARE(QString::fromStdString(tabela.colunas[c]), QString::number(c));
    }
    QCOMPARE(tabela.num_linhas(), std::size_t(quantidade));
    for (int l = 0; l < quantidade; ++l) {
        QCOMPARE(tabela.linhas[l].size(), std::size_t(tamanho));
        for (int c = 0; c < tamanho; ++c) {
            const double* numero = std::get_if<double>(&tabela.linhas[l][c]);
            QVERIFY2(numero, qPrintable(QString("linha %1, coluna %2 não é número").arg(l).arg(c)));
            QCOMPARE(*numero, double(jogos[l][c]));
        }
    }
}

void TesteExportarXlsx::uma_folha_chamada_sheet1_data() {
    QTest::addColumn<int>("quantidade");
    QTest::addRow("vazia") << 0;
    QTest::addRow("3 jogos") << 3;
}

void TesteExportarXlsx::uma_folha_chamada_sheet1() {
    QFETCH(int, quantidade);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const auto motivo = apoio::falha_de(
        [&] { salvar_xlsx(apoio::caminho(destino), apoio::jogos_de_teste(quantidade, 15)); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");

    const auto livro = ler_parte(destino, "xl/workbook.xml");
    QVERIFY(livro);
    QCOMPARE(ocorrencias(*livro, "<sheet "), qsizetype{1});
    QVERIFY(QRegularExpression(R"(<sheet [^>]*name="Sheet1")")
                .match(QString::fromUtf8(*livro))
                .hasMatch());

    // Header plus one row per bet, or no row at all; never a text cell.
    const auto folha = ler_parte(destino, "xl/worksheets/sheet1.xml");
    QVERIFY(folha);
    QCOMPARE(ocorrencias(*folha, "<row "), qsizetype(quantidade == 0 ? 0 : quantidade + 1));
    QCOMPARE(ocorrencias(*folha, "<c "), qsizetype(quantidade == 0 ? 0 : (quantidade + 1) * 15));
    QCOMPARE(ocorrencias(*folha, " t=\""), qsizetype{0});
}

void TesteExportarXlsx::substitui_arquivo_anterior() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, QByteArray(200000, 'x')));
    const auto jogos = apoio::jogos_de_teste(3, 15);

    const auto motivo = apoio::falha_de([&] { salvar_xlsx(apoio::caminho(destino), jogos); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
    const QByteArray bytes = apoio::ler_arquivo(destino);
    QVERIFY(bytes.startsWith("PK"));
    const auto tabela = quinzola::ler_planilha(std::string_view(bytes.constData(), bytes.size()));
    QCOMPARE(tabela.num_linhas(), std::size_t{3});
    QCOMPARE(std::get<double>(tabela.linhas[2][14]), double(jogos[2][14]));
}

void TesteExportarXlsx::jogo_largo_demais_preserva_o_anterior_data() {
    QTest::addColumn<int>("dezenas");
    // One past the sheet's last column, and past the library's 16-bit column index.
    QTest::addRow("16385 colunas") << 16385;
    QTest::addRow("70000 colunas") << 70000;
}

void TesteExportarXlsx::jogo_largo_demais_preserva_o_anterior() {
    QFETCH(int, dezenas);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const QByteArray anterior = "planilha anterior, que deve sobreviver";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    const std::vector<std::vector<int>> jogos{std::vector<int>(dezenas, 7)};
    const auto motivo = apoio::falha_de([&] { salvar_xlsx(apoio::caminho(destino), jogos); });
    QVERIFY(motivo);
    QVERIFY(!motivo->empty());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}

void TesteExportarXlsx::rascunho_some_da_pasta_temporaria_data() {
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<bool>("gravada");
    QTest::addRow("gravada") << 15 << true;
    QTest::addRow("recusada") << 16385 << false;
}

void TesteExportarXlsx::rascunho_some_da_pasta_temporaria() {
    QFETCH(int, dezenas);
    QFETCH(bool, gravada);
    QTemporaryDir pasta;
    QTemporaryDir temporaria;
    QVERIFY(pasta.isValid() && temporaria.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    std::optional<std::string> motivo;
    {
        PastaTemporariaDoSistema desviada(temporaria.path());
        motivo = apoio::falha_de([&] {
            salvar_xlsx(apoio::caminho(destino),
                        std::vector<std::vector<int>>(200, std::vector<int>(dezenas, 7)));
        });
    }
    QCOMPARE(!motivo, gravada);
    // The workbook is built in the system's temporary folder, and nothing of it stays there.
    QCOMPARE(apoio::conteudo_da_pasta(temporaria.path()), QStringList{});
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()),
             gravada ? QStringList{"jogos.xlsx"} : QStringList{});
    if (gravada) {
        QVERIFY(apoio::ler_arquivo(destino).startsWith("PK"));
    }
}

void TesteExportarXlsx::sem_pasta_temporaria_preserva_o_anterior() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const QByteArray anterior = "planilha anterior, que deve sobreviver";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    std::optional<std::string> motivo;
    {
        PastaTemporariaDoSistema desviada(pasta.filePath("nao_existe"));
        motivo = apoio::falha_de(
            [&] { salvar_xlsx(apoio::caminho(destino), apoio::jogos_de_teste(3, 15)); });
    }
    QVERIFY(motivo);
    // Missing, not full: the player is not sent to free space that is not lacking.
    QVERIFY2(QString::fromStdString(*motivo).startsWith(
                 "não foi possível usar a pasta de arquivos temporários do sistema"),
             motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}

void TesteExportarXlsx::conferencia_data() {
    QTest::addColumn<QString>("mudanca");
    QTest::addColumn<bool>("confere");
    QTest::newRow("os mesmos jogos") << "nenhuma" << true;
    QTest::newRow("uma dezena trocada") << "dezena" << false;
    QTest::newRow("um jogo a mais") << "mais um" << false;
    QTest::newRow("um jogo a menos") << "menos um" << false;
    QTest::newRow("um jogo mais curto") << "mais curto" << false;
    QTest::newRow("nenhum jogo") << "nenhum" << false;
}

void TesteExportarXlsx::conferencia() {
    // The save's own check, against a workbook it saved: only the very same bets pass.
    QFETCH(QString, mudanca);
    QFETCH(bool, confere);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const auto salvos = apoio::jogos_de_teste(40, 16);
    const auto motivo = apoio::falha_de([&] { salvar_xlsx(apoio::caminho(destino), salvos); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    const QByteArray bytes = apoio::ler_arquivo(destino);

    auto outros = salvos;
    if (mudanca == "dezena") {
        outros[17][9] = outros[17][9] == 25 ? 1 : 25;
    } else if (mudanca == "mais um") {
        outros.push_back(salvos.front());
    } else if (mudanca == "menos um") {
        outros.pop_back();
    } else if (mudanca == "mais curto") {
        outros[5].pop_back();
    } else if (mudanca == "nenhum") {
        outros.clear();
    }
    QCOMPARE(quinzola::interno::planilha_confere(std::string_view(bytes.constData(), bytes.size()),
                                                 outros),
             confere);
}

#ifndef _WIN32
void TesteExportarXlsx::cabecalho_conferido_data() {
    QTest::addColumn<int>("primeira_coluna");
    QTest::addColumn<bool>("confere");
    QTest::newRow("cabeçalho 0, 1, 2 …") << 0 << true;
    QTest::newRow("cabeçalho 1, 2, 3 …") << 1 << false;
}

void TesteExportarXlsx::cabecalho_conferido() {
    // The same bets under another header row are not the workbook the save meant to write.
    QFETCH(int, primeira_coluna);
    QFETCH(bool, confere);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString arquivo = pasta.filePath("escrita.xlsx");
    const auto jogos = apoio::jogos_de_teste(4, 15);
    lxw_workbook* livro = workbook_new(QFile::encodeName(arquivo).constData());
    QVERIFY(livro);
    lxw_worksheet* folha = workbook_add_worksheet(livro, "Sheet1");
    QVERIFY(folha);
    for (lxw_col_t c = 0; c < 15; ++c) {
        QCOMPARE(worksheet_write_number(folha, 0, c, primeira_coluna + c, nullptr), LXW_NO_ERROR);
    }
    for (lxw_row_t l = 0; l < jogos.size(); ++l) {
        for (lxw_col_t c = 0; c < 15; ++c) {
            QCOMPARE(worksheet_write_number(folha, l + 1, c, jogos[l][c], nullptr), LXW_NO_ERROR);
        }
    }
    QCOMPARE(workbook_close(livro), LXW_NO_ERROR);
    const QByteArray bytes = apoio::ler_arquivo(arquivo);
    QCOMPARE(quinzola::interno::planilha_confere(std::string_view(bytes.constData(), bytes.size()),
                                                 jogos),
             confere);
}
#endif

#ifdef QUINZOLA_FECHAMENTO_ENVOLVIDO
void TesteExportarXlsx::fechamento_recusado_data() {
    QTest::addColumn<int>("quantidade");
    QTest::newRow("3 jogos") << 3;
    // A sheet far larger than the room the rest of the package takes.
    QTest::newRow("3000 jogos") << 3000;
}

void TesteExportarXlsx::fechamento_recusado() {
    // The workbook on the disk may even be whole; the library said it is not, and it is believed.
    // The temporary area has room: the player is not told it is full.
    QFETCH(int, quantidade);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const QByteArray anterior = "planilha anterior, que deve sobreviver";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    falha_do_fechamento = LXW_ERROR_ZIP_CLOSE;
    const auto motivo = apoio::falha_de(
        [&] { salvar_xlsx(apoio::caminho(destino), apoio::jogos_de_teste(quantidade, 20)); });
    falha_do_fechamento = LXW_NO_ERROR;
    QVERIFY2(motivo, "a close the library reported as failed was taken for a success");
    QCOMPARE(QString::fromStdString(*motivo),
             QStringLiteral("falha ao compactar a planilha (disco cheio ou arquivo inacessível)"));
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}
#endif

#ifdef QUINZOLA_FECHAMENTO_ENVOLVIDO
void TesteExportarXlsx::pacote_cortado_com_espaco_de_sobra() {
    // The read-back catches the cut package; with room to spare, it is not blamed on a full area.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const QByteArray anterior = "planilha anterior, que deve sobreviver";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    cortar_o_pacote = true;
    const auto motivo = apoio::falha_de(
        [&] { salvar_xlsx(apoio::caminho(destino), apoio::jogos_de_teste(3, 15)); });
    cortar_o_pacote = false;
    QVERIFY2(motivo, "a cut-off workbook was reported saved");
    QCOMPARE(QString::fromStdString(*motivo),
             QStringLiteral("a planilha montada na pasta de arquivos temporários saiu incompleta; "
                            "salve de novo"));
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}
#endif

#ifndef _WIN32
void TesteExportarXlsx::pasta_temporaria_pequena_data() {
    QTest::addColumn<qint64>("tamanho");
    QTest::addColumn<QString>("desfecho");
    // 3,000 bets of 20 take some 1.6 MB of sheet in the temporary area and 200 KB zipped. In
    // between, the save may go either way, but never report success for less than every bet.
    const qint64 KB = 1024;
    QTest::addRow("16 KB") << 16 * KB << "falha";
    QTest::addRow("512 KB") << 512 * KB << "falha";
    for (const qint64 tamanho : {1024 * KB, 1536 * KB, 1792 * KB, 2048 * KB}) {
        QTest::addRow("%lld KB", tamanho / KB) << tamanho << "qualquer";
    }
    QTest::addRow("64 MB") << 64 * 1024 * KB << "sucesso";
}

void TesteExportarXlsx::pasta_temporaria_pequena() {
    QFETCH(qint64, tamanho);
    QFETCH(QString, desfecho);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const QByteArray anterior = "planilha anterior, que deve sobreviver";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    const auto jogos = apoio::jogos_de_teste(3000, 20);

    apoio::AreaTemporariaPequena area{std::uint64_t(tamanho)};
    QVERIFY2(area.montada(), qPrintable(area.motivo()));
    std::optional<std::string> motivo;
    {
        PastaTemporariaDoSistema desviada(area.caminho());
        motivo = apoio::falha_de([&] { salvar_xlsx(apoio::caminho(destino), jogos); });
    }
    if (desfecho == "sucesso") {
        QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    }
    if (desfecho == "falha") {
        QVERIFY2(motivo, "a save that could not hold every bet reported success");
    }
    if (!motivo) {
        QVERIFY2(igual_aos_jogos(destino, jogos), "a save reported success for a workbook that "
                                                  "does not hold every bet");
    } else {
        QVERIFY2(QString::fromStdString(*motivo).startsWith(
                     "a pasta de arquivos temporários está cheia"),
                 motivo->c_str());
        QCOMPARE(apoio::ler_arquivo(destino), anterior);
    }
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
    // Nothing left there, and nothing removed but still held open: its space is all back.
    QCOMPARE(apoio::conteudo_da_pasta(area.caminho()), QStringList{});
    QCOMPARE(area.blocos_usados(), std::uint64_t{0});
}
#endif

#ifndef _WIN32
void TesteExportarXlsx::pasta_temporaria_sem_lugar_para_o_rascunho() {
    // Full before the save's own folder could be made there: the player is told it is full.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    const QByteArray anterior = "planilha anterior, que deve sobreviver";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    apoio::AreaTemporariaPequena area{64 * 1024, 1};
    QVERIFY2(area.montada(), qPrintable(area.motivo()));
    std::optional<std::string> motivo;
    {
        PastaTemporariaDoSistema desviada(area.caminho());
        motivo = apoio::falha_de(
            [&] { salvar_xlsx(apoio::caminho(destino), apoio::jogos_de_teste(3, 15)); });
    }
    QVERIFY2(motivo, "a save with no room for its draft reported success");
    QVERIFY2(
        QString::fromStdString(*motivo).startsWith("a pasta de arquivos temporários está cheia"),
        motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
    QCOMPARE(apoio::conteudo_da_pasta(area.caminho()), QStringList{});
}
#endif

QTEST_GUILESS_MAIN(TesteExportarXlsx)
#include "tst_exportar_xlsx.moc"
