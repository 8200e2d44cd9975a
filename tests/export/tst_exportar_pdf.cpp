#include "apoio_exportar.h"
#include "area_temporaria_pequena.h"
#include "export/exportar.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-document.h>
#include <poppler-font.h>
#include <poppler-page.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using quinzola::salvar_lista_pdf;

#ifdef QUINZOLA_HPDF_NEW_ENVOLVIDO
#include <hpdf.h>

// libharu's constructor as it ships, unless a test asks it to return what it returns when the
// memory for the document cannot be had.
namespace {
bool sem_memoria_para_o_documento = false;
}
extern "C" HPDF_Doc __real_HPDF_New(HPDF_Error_Handler tratar, void* dados);
extern "C" HPDF_Doc __wrap_HPDF_New(HPDF_Error_Handler tratar, void* dados) {
    return sem_memoria_para_o_documento ? nullptr : __real_HPDF_New(tratar, dados);
}
#endif

namespace {

constexpr double PT_POR_MM = 72.0 / 25.4;
constexpr double LARGURA_A4_PT = 210.0 * PT_POR_MM;
constexpr double ALTURA_A4_PT = 297.0 * PT_POR_MM;
const QString titulo = QStringLiteral("Jogos gerados - Quinzola");

QString texto(const poppler::ustring& u) {
    const auto bytes = u.to_utf8();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The line as the document must show it, built here on its own.
QString linha_esperada(int numero, const std::vector<int>& jogo) {
    QString linha = QString("Jogo %1:").arg(numero, 2, 10, QChar('0'));
    for (int dezena : jogo) {
        linha += QString(" %1").arg(dezena, 2, 10, QChar('0'));
    }
    return linha;
}

// The page's text lines, blank ones dropped, blanks around each trimmed.
QStringList linhas_da_pagina(const poppler::page& pagina) {
    QStringList linhas;
    for (const QString& linha : texto(pagina.text()).split('\n')) {
        if (!linha.trimmed().isEmpty()) {
            linhas << linha.trimmed();
        }
    }
    return linhas;
}

// Words grouped into lines by their top edge, top to bottom.
struct LinhaGeometrica {
    QString primeira_palavra;
    double esquerda = 0;
    double direita = 0;
    double topo = 0;
    double base = 0;
};

std::vector<LinhaGeometrica> geometria(const poppler::page& pagina) {
    std::map<long, LinhaGeometrica> por_topo;
    for (const auto& caixa : pagina.text_list()) {
        const auto r = caixa.bbox();
        auto [item, nova] = por_topo.try_emplace(std::lround(r.top() * 4));
        auto& linha = item->second;
        if (nova || r.left() < linha.esquerda) {
            linha.primeira_palavra = texto(caixa.text());
            linha.esquerda = r.left();
        }
        linha.direita = nova ? r.right() : std::max(linha.direita, r.right());
        linha.topo = r.top();
        linha.base = r.bottom();
    }
    std::vector<LinhaGeometrica> linhas;
    for (auto& [chave, linha] : por_topo) {
        linhas.push_back(linha);
    }
    return linhas;
}

std::unique_ptr<poppler::document> abrir(const QString& caminho) {
    return std::unique_ptr<poppler::document>(
        poppler::document::load_from_file(caminho.toStdString()));
}

// Bets on each page: the first holds the title and 32, every later one 33.
std::vector<std::pair<int, int>> faixas_por_pagina(int quantidade) {
    std::vector<std::pair<int, int>> faixas{{1, std::min(32, quantidade)}};
    for (int primeiro = 33; primeiro <= quantidade; primeiro += 33) {
        faixas.emplace_back(primeiro, std::min(primeiro + 32, quantidade));
    }
    return faixas;
}

} // namespace

class TesteExportarPdf : public QObject {
    Q_OBJECT

private slots:
    void paginas_e_linhas_data();
    void paginas_e_linhas();
    void contador_com_dois_ou_mais_digitos();
    void fontes_padrao_nao_embutidas();
    void disposicao_na_pagina();
    void substitui_arquivo_anterior();
    void pasta_temporaria_cheia_nao_importa();
#ifdef QUINZOLA_HPDF_NEW_ENVOLVIDO
    void sem_memoria_preserva_o_anterior();
#endif
};

void TesteExportarPdf::paginas_e_linhas_data() {
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<int>("paginas");
    QTest::addRow("vazia") << 0 << 15 << 1;
    QTest::addRow("32 jogos enchem a 1a pagina") << 32 << 15 << 1;
    QTest::addRow("o 33o abre a 2a pagina") << 33 << 15 << 2;
    QTest::addRow("65 jogos enchem a 2a pagina") << 65 << 16 << 2;
    QTest::addRow("o 66o abre a 3a pagina") << 66 << 15 << 3;
    QTest::addRow("100 jogos de 20") << 100 << 20 << 4;
}

void TesteExportarPdf::paginas_e_linhas() {
    QFETCH(int, quantidade);
    QFETCH(int, tamanho);
    QFETCH(int, paginas);
    const auto jogos = apoio::jogos_de_teste(quantidade, tamanho);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");

    const auto motivo = apoio::falha_de([&] { salvar_lista_pdf(apoio::caminho(destino), jogos); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
    const auto doc = abrir(destino);
    QVERIFY(doc);
    QCOMPARE(doc->pages(), paginas);

    const auto faixas = faixas_por_pagina(quantidade);
    QCOMPARE(int(faixas.size()), paginas);
    for (int p = 0; p < paginas; ++p) {
        const std::unique_ptr<poppler::page> pagina(doc->create_page(p));
        QVERIFY(pagina);
        const auto caixa = pagina->page_rect(poppler::media_box);
        QVERIFY(qAbs(caixa.width() - LARGURA_A4_PT) < 0.01);
        QVERIFY(qAbs(caixa.height() - ALTURA_A4_PT) < 0.01);
        QCOMPARE(pagina->orientation(), poppler::page::portrait);

        QStringList esperadas;
        if (p == 0) {
            esperadas << titulo;
        }
        for (int n = faixas[p].first; n <= faixas[p].second; ++n) {
            esperadas << linha_esperada(n, jogos[n - 1]);
        }
        QCOMPARE(linhas_da_pagina(*pagina), esperadas);
    }
}

void TesteExportarPdf::contador_com_dois_ou_mais_digitos() {
    const auto jogos = apoio::jogos_de_teste(100, 15);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("cem.pdf");
    QVERIFY(!apoio::falha_de([&] { salvar_lista_pdf(apoio::caminho(destino), jogos); }));
    const auto doc = abrir(destino);
    QVERIFY(doc);

    QStringList todas;
    for (int p = 0; p < doc->pages(); ++p) {
        todas << linhas_da_pagina(*std::unique_ptr<poppler::page>(doc->create_page(p)));
    }
    QCOMPARE(todas.size(), 101);
    QVERIFY(todas[1].startsWith("Jogo 01: "));
    QVERIFY(todas[9].startsWith("Jogo 09: "));
    QVERIFY(todas[99].startsWith("Jogo 99: "));
    QVERIFY(todas[100].startsWith("Jogo 100: "));
    QVERIFY(todas[100].endsWith(QString(" %1").arg(jogos[99].back(), 2, 10, QChar('0'))));
}

void TesteExportarPdf::fontes_padrao_nao_embutidas() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(!apoio::falha_de(
        [&] { salvar_lista_pdf(apoio::caminho(destino), apoio::jogos_de_teste(40, 15)); }));
    const auto doc = abrir(destino);
    QVERIFY(doc);

    QSet<QString> nomes;
    for (const auto& fonte : doc->fonts()) {
        nomes << QString::fromStdString(fonte.name());
        QVERIFY2(!fonte.is_embedded(), fonte.name().c_str());
        QCOMPARE(fonte.type(), poppler::font_info::type1);
    }
    QCOMPARE(nomes, (QSet<QString>{"Helvetica-Bold", "Courier"}));

    // Which font each word is drawn in: the title bold at 14, the bets in Courier at 10.
    for (int p = 0; p < doc->pages(); ++p) {
        const std::unique_ptr<poppler::page> pagina(doc->create_page(p));
        for (const auto& caixa : pagina->text_list(poppler::page::text_list_include_font)) {
            const bool do_titulo = titulo.split(' ').contains(texto(caixa.text())) && p == 0 &&
                                   caixa.bbox().top() < 20 * PT_POR_MM;
            QCOMPARE(QString::fromStdString(caixa.get_font_name()),
                     do_titulo ? QString("Helvetica-Bold") : QString("Courier"));
            QCOMPARE(caixa.get_font_size(), do_titulo ? 14.0 : 10.0);
        }
    }
}

void TesteExportarPdf::disposicao_na_pagina() {
    const int quantidade = 66;
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(!apoio::falha_de(
        [&] { salvar_lista_pdf(apoio::caminho(destino), apoio::jogos_de_teste(quantidade, 15)); }));
    const auto doc = abrir(destino);
    QVERIFY(doc);

    int jogo = 0;
    for (int p = 0; p < doc->pages(); ++p) {
        const auto linhas = geometria(*std::unique_ptr<poppler::page>(doc->create_page(p)));
        QVERIFY(!linhas.empty());
        double topo_celula_mm = 10.0;
        std::size_t i = 0;
        if (p == 0) {
            const auto& cabeca = linhas[0];
            QCOMPARE(cabeca.primeira_palavra, QString("Jogos"));
            // Centred in the 190 mm between the margins.
            QVERIFY(qAbs((cabeca.esquerda + cabeca.direita) / 2 - 105 * PT_POR_MM) < 1.0);
            const double meio = (cabeca.topo + cabeca.base) / 2;
            QVERIFY(meio > 10 * PT_POR_MM && meio < 20 * PT_POR_MM);
            topo_celula_mm = 20.0;
            i = 1;
        }
        for (; i < linhas.size(); ++i, topo_celula_mm += 8.0) {
            ++jogo;
            const auto& linha = linhas[i];
            QCOMPARE(linha.primeira_palavra, QString("Jogo"));
            // Left-aligned, about 1 mm inside the cell that starts at the 10 mm margin.
            QVERIFY2(qAbs(linha.esquerda - 11 * PT_POR_MM) < 1.0,
                     qPrintable(QString::number(linha.esquerda)));
            const double meio = (linha.topo + linha.base) / 2;
            QVERIFY2(meio > topo_celula_mm * PT_POR_MM && meio < (topo_celula_mm + 8) * PT_POR_MM,
                     qPrintable(QString("jogo %1, meio %2 pt").arg(jogo).arg(meio)));
            QVERIFY(linha.base < 277 * PT_POR_MM);
        }
    }
    QCOMPARE(jogo, quantidade);
}

void TesteExportarPdf::substitui_arquivo_anterior() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, QByteArray(300000, 'x')));

    QVERIFY(!apoio::falha_de(
        [&] { salvar_lista_pdf(apoio::caminho(destino), apoio::jogos_de_teste(2, 15)); }));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
    const QByteArray bytes = apoio::ler_arquivo(destino);
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.size() < 300000);
    const auto doc = abrir(destino);
    QVERIFY(doc);
    QCOMPARE(doc->pages(), 1);
}

void TesteExportarPdf::pasta_temporaria_cheia_nao_importa() {
    // The document is built whole in memory and written once, every write checked, beside its
    // target: a temporary area with no room at all changes nothing, unlike the workbook's.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, "PDF anterior"));
    const auto jogos = apoio::jogos_de_teste(3000, 20);
    apoio::AreaTemporariaPequena area(4096);
    QVERIFY2(area.montada(), qPrintable(area.motivo()));
    const bool havia = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray antes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(area.caminho()));
    const auto motivo = apoio::falha_de([&] { salvar_lista_pdf(apoio::caminho(destino), jogos); });
    havia ? qputenv("TMPDIR", antes) : qunsetenv("TMPDIR");
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::conteudo_da_pasta(area.caminho()), QStringList{});

    const auto doc = abrir(destino);
    QVERIFY(doc);
    const auto faixas = faixas_por_pagina(int(jogos.size()));
    QCOMPARE(doc->pages(), int(faixas.size()));
    const std::unique_ptr<poppler::page> ultima(doc->create_page(doc->pages() - 1));
    QVERIFY(ultima);
    QCOMPARE(linhas_da_pagina(*ultima).last(), linha_esperada(3000, jogos.back()));
}

#ifdef QUINZOLA_HPDF_NEW_ENVOLVIDO
void TesteExportarPdf::sem_memoria_preserva_o_anterior() {
    // Out of memory the player is told so, in words, not with the library's code.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    const QByteArray anterior = "lista anterior, que deve sobreviver";
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    sem_memoria_para_o_documento = true;
    const auto motivo = apoio::falha_de(
        [&] { salvar_lista_pdf(apoio::caminho(destino), apoio::jogos_de_teste(3, 15)); });
    sem_memoria_para_o_documento = false;
    QVERIFY2(motivo, "a document that could not be made was reported saved");
    QCOMPARE(QString::fromStdString(*motivo),
             QStringLiteral("memória insuficiente para montar o PDF"));
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}
#endif

QTEST_GUILESS_MAIN(TesteExportarPdf)
#include "tst_exportar_pdf.moc"
