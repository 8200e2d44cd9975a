#include "apoio_exportar.h"
#include "exportar.h"
#include "gravacao_segura.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using quinzola::detalhe::gravar_substituindo;

namespace {

std::optional<std::string> salvar(const QString& formato, const fs::path& destino) {
    const auto jogos = apoio::jogos_de_teste(5, 15);
    return formato == "xlsx" ? quinzola::salvar_xlsx(destino, jogos)
                             : quinzola::salvar_lista_pdf(destino, jogos);
}

const QByteArray anterior = "conteúdo anterior, que deve sobreviver intacto";

} // namespace

class tst_gravacao_segura : public QObject {
    Q_OBJECT

private slots:
    void destino_impossivel_data();
    void destino_impossivel();
    void pasta_sem_permissao_preserva_o_anterior_data();
    void pasta_sem_permissao_preserva_o_anterior();
    void falha_do_escritor_preserva_o_anterior_data();
    void falha_do_escritor_preserva_o_anterior();
    void escritor_recebe_arquivo_vazio_ao_lado_do_destino();
    void substituto_mantem_permissoes_do_anterior_data();
    void substituto_mantem_permissoes_do_anterior();
    void arquivo_protegido_fica_como_estava_data();
    void arquivo_protegido_fica_como_estava();
    void ligacao_simbolica_atualiza_o_arquivo_apontado();
};

void tst_gravacao_segura::destino_impossivel_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("trecho_do_motivo");
    for (const QString formato : {"xlsx", "pdf"}) {
        const QByteArray f = formato.toUtf8();
        QTest::addRow("%s: pasta inexistente", f.constData()) << formato << "pasta inexistente"
                                                              << "não existe";
        QTest::addRow("%s: pasta que é um arquivo", f.constData())
            << formato << "pasta que é um arquivo"
            << "não é uma pasta";
        QTest::addRow("%s: destino que é uma pasta", f.constData())
            << formato << "destino que é uma pasta"
            << "pasta";
        QTest::addRow("%s: caminho vazio", f.constData()) << formato << "caminho vazio"
                                                          << "";
    }
}

void tst_gravacao_segura::destino_impossivel() {
    QFETCH(QString, formato);
    QFETCH(QString, situacao);
    QFETCH(QString, trecho_do_motivo);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString nome = "jogos." + formato;
    QString destino;
    QString preservado; // a file that must come out unchanged
    if (situacao == "pasta inexistente") {
        destino = pasta.filePath("nao_existe/" + nome);
    } else if (situacao == "pasta que é um arquivo") {
        preservado = pasta.filePath("arquivo.txt");
        QVERIFY(apoio::gravar_arquivo(preservado, anterior));
        destino = preservado + "/" + nome;
    } else if (situacao == "destino que é uma pasta") {
        destino = pasta.filePath(nome);
        QVERIFY(QDir(pasta.path()).mkdir(nome));
        preservado = destino + "/dentro.txt";
        QVERIFY(apoio::gravar_arquivo(preservado, anterior));
    }
    const QStringList antes = apoio::conteudo_da_pasta(pasta.path());

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY(motivo);
    QVERIFY(!motivo->empty());
    QVERIFY2(QString::fromStdString(*motivo).contains(trecho_do_motivo), motivo->c_str());
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), antes);
    if (!preservado.isEmpty()) {
        QCOMPARE(apoio::ler_arquivo(preservado), anterior);
    }
    if (situacao == "destino que é uma pasta") {
        QVERIFY(QFileInfo(destino).isDir());
        QCOMPARE(apoio::conteudo_da_pasta(destino), QStringList{"dentro.txt"});
    }
}

void tst_gravacao_segura::pasta_sem_permissao_preserva_o_anterior_data() {
    QTest::addColumn<QString>("formato");
    QTest::addRow("xlsx") << "xlsx";
    QTest::addRow("pdf") << "pdf";
}

void tst_gravacao_segura::pasta_sem_permissao_preserva_o_anterior() {
    QFETCH(QString, formato);
#ifdef _WIN32
    QSKIP("folder permission bits are a POSIX matter");
#else
    if (geteuid() == 0) {
        QSKIP("permission bits do not stop root");
    }
#endif
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString trancada = pasta.filePath("trancada");
    QVERIFY(QDir(pasta.path()).mkdir("trancada"));
    const QString destino = trancada + "/jogos." + formato;
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(QFile::setPermissions(trancada, QFile::ReadOwner | QFile::ExeOwner));

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QFile::setPermissions(trancada, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(motivo);
    QVERIFY2(QString::fromStdString(*motivo).contains("permissão negada"), motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(trancada), QStringList{"jogos." + formato});
}

void tst_gravacao_segura::falha_do_escritor_preserva_o_anterior_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<bool>("com_anterior");
    for (const QString modo : {"motivo", "excecao", "sem memoria", "excecao desconhecida"}) {
        for (bool com_anterior : {true, false}) {
            QTest::addRow("%s, %s", qPrintable(modo),
                          com_anterior ? "sobre arquivo" : "sem arquivo")
                << modo << com_anterior;
        }
    }
}

void tst_gravacao_segura::falha_do_escritor_preserva_o_anterior() {
    QFETCH(QString, modo);
    QFETCH(bool, com_anterior);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    if (com_anterior) {
        QVERIFY(apoio::gravar_arquivo(destino, anterior));
    }
    const QStringList antes = apoio::conteudo_da_pasta(pasta.path());

    // Half a file goes out before the failure, as when a disk fills up mid-write.
    const auto motivo = gravar_substituindo(
        apoio::caminho(destino),
        [&](std::FILE* arquivo, const fs::path&) -> std::optional<std::string> {
            const QByteArray metade(100000, 'm');
            std::fwrite(metade.constData(), 1, std::size_t(metade.size()), arquivo);
            std::fflush(arquivo);
            if (modo == "excecao") {
                throw std::runtime_error("disco cheio");
            }
            if (modo == "sem memoria") {
                throw std::bad_alloc();
            }
            if (modo == "excecao desconhecida") {
                throw 42;
            }
            return "o escritor desistiu";
        });
    QVERIFY(motivo);
    QVERIFY(!motivo->empty());
    if (modo == "motivo") {
        QCOMPARE(QString::fromStdString(*motivo), QString("o escritor desistiu"));
    }
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), antes);
    if (com_anterior) {
        QCOMPARE(apoio::ler_arquivo(destino), anterior);
    }
}

void tst_gravacao_segura::escritor_recebe_arquivo_vazio_ao_lado_do_destino() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    fs::path visto;
    bool estava_vazio = false;
    const auto motivo = gravar_substituindo(
        apoio::caminho(destino),
        [&](std::FILE* arquivo, const fs::path& temporario) -> std::optional<std::string> {
            visto = temporario;
            estava_vazio = fs::exists(temporario) && fs::file_size(temporario) == 0;
            std::fputs("novo", arquivo);
            return std::nullopt;
        });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(estava_vazio);
    QCOMPARE(QString::fromStdString(visto.parent_path().string()), pasta.path());
    QVERIFY(visto.filename() != fs::path("jogos.xlsx"));
    QVERIFY(!fs::exists(visto));
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray("novo"));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}

void tst_gravacao_segura::substituto_mantem_permissoes_do_anterior_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QByteArray>("inicio");
    QTest::addRow("xlsx") << "xlsx" << QByteArray("PK");
    QTest::addRow("pdf") << "pdf" << QByteArray("%PDF-");
}

void tst_gravacao_segura::substituto_mantem_permissoes_do_anterior() {
    QFETCH(QString, formato);
    QFETCH(QByteArray, inicio);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos." + formato);
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    const auto restritas = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(destino, restritas));

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QVERIFY(apoio::ler_arquivo(destino).startsWith(inicio));
    const auto bits_unix = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(destino) & bits_unix, restritas);
}

void tst_gravacao_segura::arquivo_protegido_fica_como_estava_data() {
    QTest::addColumn<QString>("formato");
    QTest::addRow("xlsx") << "xlsx";
    QTest::addRow("pdf") << "pdf";
}

void tst_gravacao_segura::arquivo_protegido_fica_como_estava() {
    QFETCH(QString, formato);
#ifndef _WIN32
    if (geteuid() == 0) {
        QSKIP("permission bits do not stop root");
    }
#endif
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos." + formato);
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(QFile::setPermissions(destino, QFile::ReadOwner | QFile::ReadGroup));

    const auto motivo = salvar(formato, apoio::caminho(destino));
    QVERIFY(motivo);
    QVERIFY2(QString::fromStdString(*motivo).contains("protegido contra gravação"),
             motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos." + formato});
}

void tst_gravacao_segura::ligacao_simbolica_atualiza_o_arquivo_apontado() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    QVERIFY(QDir(pasta.path()).mkdir("real"));
    const QString apontado = pasta.filePath("real/jogos.pdf");
    const QString ligacao = pasta.filePath("atalho.pdf");
    QVERIFY(apoio::gravar_arquivo(apontado, anterior));
    QVERIFY(QFile::link(apontado, ligacao));

    QVERIFY(!quinzola::salvar_lista_pdf(apoio::caminho(ligacao), apoio::jogos_de_teste(1, 15)));
    QVERIFY(QFileInfo(ligacao).isSymLink());
    QVERIFY(apoio::ler_arquivo(apontado).startsWith("%PDF-"));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), (QStringList{"atalho.pdf", "real"}));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.filePath("real")), QStringList{"jogos.pdf"});
}

QTEST_GUILESS_MAIN(tst_gravacao_segura)
#include "tst_gravacao_segura.moc"
