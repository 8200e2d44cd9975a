// Both exports into folders and files whose names are outside ASCII, new and replacing an
// earlier file: on Windows every name must travel as UTF-16 down to the system's calls.

#include "apoio_exportar.h"

#include "export/exportar.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quinzola;

using Salvar = void (*)(const std::filesystem::path&, const std::vector<std::vector<int>>&);
Q_DECLARE_METATYPE(Salvar)

class TesteExportarCaminhos : public QObject {
    Q_OBJECT

private slots:
    void nomes_fora_do_ascii_data();
    void nomes_fora_do_ascii();
};

void TesteExportarCaminhos::nomes_fora_do_ascii_data() {
    QTest::addColumn<Salvar>("salvar");
    QTest::addColumn<QByteArray>("inicio");
    QTest::addColumn<QByteArray>("fim");
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<QString>("arquivo");
    const QList<std::tuple<const char*, QString, QString>> nomes{
        {"acentos", QStringLiteral("João"), QStringLiteral("jogos de São Paulo")},
        {"cedilha e til", QStringLiteral("Ações e Seleção"), QStringLiteral("apostas-ç-ã")},
        {"fora do Latin-1", QStringLiteral("Łódź Ωμέγα"), QStringLiteral("sorte €")},
        {"fora do BMP", QStringLiteral("trevo 🍀"), QStringLiteral("jogos 🔥")},
    };
    for (const auto& [rotulo, pasta, arquivo] : nomes) {
        QTest::addRow("xlsx, %s", rotulo) << Salvar(&salvar_xlsx) << QByteArray("PK\x03\x04")
                                          << QByteArray() << pasta << arquivo + ".xlsx";
        QTest::addRow("pdf, %s", rotulo) << Salvar(&salvar_lista_pdf) << QByteArray("%PDF-")
                                         << QByteArray("%%EOF") << pasta << arquivo + ".pdf";
    }
}

void TesteExportarCaminhos::nomes_fora_do_ascii() {
    QFETCH(Salvar, salvar);
    QFETCH(QByteArray, inicio);
    QFETCH(QByteArray, fim);
    QFETCH(QString, pasta);
    QFETCH(QString, arquivo);
    QTemporaryDir raiz;
    QVERIFY(raiz.isValid());
    QVERIFY(QDir(raiz.path()).mkdir(pasta));
    const QString dentro = raiz.filePath(pasta);
    const QString destino = dentro + "/" + arquivo;

    const auto primeiro =
        apoio::falha_de([&] { salvar(apoio::caminho(destino), apoio::jogos_de_teste(3, 15, 1)); });
    QVERIFY2(!primeiro, primeiro.value_or("").c_str());
    QCOMPARE(apoio::conteudo_da_pasta(dentro), QStringList{arquivo});
    const QByteArray antes = apoio::ler_arquivo(destino);
    QVERIFY(antes.startsWith(inicio));
    QVERIFY(antes.trimmed().endsWith(fim));

    // Replacing it: other bets, the same single file, nothing left beside it.
    const auto segundo =
        apoio::falha_de([&] { salvar(apoio::caminho(destino), apoio::jogos_de_teste(40, 20, 2)); });
    QVERIFY2(!segundo, segundo.value_or("").c_str());
    QCOMPARE(apoio::conteudo_da_pasta(dentro), QStringList{arquivo});
    const QByteArray depois = apoio::ler_arquivo(destino);
    QVERIFY(depois.startsWith(inicio));
    QVERIFY(depois.trimmed().endsWith(fim));
    QVERIFY(depois != antes);
    QVERIFY(depois.size() > antes.size());
}

QTEST_GUILESS_MAIN(TesteExportarCaminhos)
#include "tst_exportar_caminhos.moc"
