// Windows only: a save that replaces a file keeps what Windows keeps of a file apart from its
// content, its access list and attributes, as an editor's save does, instead of taking its
// folder's inherited rights. (Its creation time too, which Wine cannot set, so it is not shown.)

#include "apoio_exportar.h"
#include "gravacao_segura.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <string>

using quinzola::interno::EtapaGravacao;
using quinzola::interno::gravar_substituindo;
using quinzola::interno::ObservadorGravacao;

namespace {

// The argument that makes this program the one that holds a file open.
constexpr const char* SEGURAR = "--hold";

const QByteArray anterior = "conteúdo anterior";
const std::string novo = "conteúdo novo, por inteiro";

std::wstring largo(const QString& caminho) {
    return QDir::toNativeSeparators(caminho).toStdWString();
}

// The access list as SDDL text ("D:P(A;;FA;;;S-1-5-...)"), and whether it is shielded from the
// folder's inherited entries.
struct Acesso {
    QString sddl;
    bool protegida = false;
};

Acesso acesso_de(const QString& caminho) {
    PSECURITY_DESCRIPTOR descritor = nullptr;
    PACL lista = nullptr;
    Acesso acesso;
    if (::GetNamedSecurityInfoW(largo(caminho).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, &lista, nullptr, &descritor) != ERROR_SUCCESS) {
        return acesso;
    }
    SECURITY_DESCRIPTOR_CONTROL controle = 0;
    DWORD revisao = 0;
    if (::GetSecurityDescriptorControl(descritor, &controle, &revisao)) {
        acesso.protegida = (controle & SE_DACL_PROTECTED) != 0;
    }
    LPWSTR texto = nullptr;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descritor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &texto, nullptr)) {
        acesso.sddl = QString::fromWCharArray(texto);
        ::LocalFree(texto);
    }
    ::LocalFree(descritor);
    return acesso;
}

// Gives the file a list of its own: full control for this user only, nothing inherited.
bool tornar_privado(const QString& caminho) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    DWORD tamanho = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &tamanho);
    std::string dados(tamanho, '\0');
    const bool leu = ::GetTokenInformation(token, TokenUser, dados.data(), tamanho, &tamanho);
    ::CloseHandle(token);
    if (!leu) {
        return false;
    }
    LPWSTR sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid, &sid)) {
        return false;
    }
    const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
    ::LocalFree(sid);
    PSECURITY_DESCRIPTOR descritor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descritor, nullptr)) {
        return false;
    }
    BOOL presente = FALSE;
    BOOL padrao = FALSE;
    PACL lista = nullptr;
    bool feito =
        ::GetSecurityDescriptorDacl(descritor, &presente, &lista, &padrao) &&
        ::SetNamedSecurityInfoW(const_cast<LPWSTR>(largo(caminho).c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, lista, nullptr) == ERROR_SUCCESS;
    ::LocalFree(descritor);
    return feito;
}

DWORD atributos_de(const QString& caminho) {
    return ::GetFileAttributesW(largo(caminho).c_str());
}

} // namespace

class TesteGravacaoWindows : public QObject {
    Q_OBJECT

private slots:
    void lista_de_acesso_mantida();
    void atributos_mantidos_data();
    void atributos_mantidos();
    void arquivo_novo_herda_da_pasta();
    void arquivo_aberto_em_outro_programa_data();
    void arquivo_aberto_em_outro_programa();
    void troca_que_falha_nunca_perde_os_dois_data();
    void troca_que_falha_nunca_perde_os_dois();
    void novo_fora_do_lugar_fica_guardado();
    void temporario_preso_na_troca_de_verdade();
};

void TesteGravacaoWindows::lista_de_acesso_mantida() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(tornar_privado(destino));
    const Acesso antes = acesso_de(destino);
    // Only this user: no entry for everyone (WD) or the users' group (BU).
    QVERIFY2(!antes.sddl.isEmpty() && !antes.sddl.contains(";WD)") && !antes.sddl.contains(";BU)"),
             qPrintable(antes.sddl));

    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    const Acesso depois = acesso_de(destino);
    QCOMPARE(depois.protegida, antes.protegida);
    QCOMPARE(depois.sddl, antes.sddl);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}

void TesteGravacaoWindows::atributos_mantidos_data() {
    QTest::addColumn<uint>("atributos");
    QTest::newRow("oculto") << uint(FILE_ATTRIBUTE_HIDDEN);
    QTest::newRow("oculto e de sistema") << uint(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

void TesteGravacaoWindows::atributos_mantidos() {
    QFETCH(uint, atributos);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));
    QVERIFY(::SetFileAttributesW(largo(destino).c_str(), atributos));
    QCOMPARE(atributos_de(destino) & atributos, DWORD(atributos));

    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QCOMPARE(atributos_de(destino) & atributos, DWORD(atributos));
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}

void TesteGravacaoWindows::arquivo_novo_herda_da_pasta() {
    // With no earlier file there is nothing to keep: the new file gets its folder's rights.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.pdf");
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo); });
    QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    QVERIFY(!acesso_de(destino).protegida);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.pdf"});
}

void TesteGravacaoWindows::arquivo_aberto_em_outro_programa_data() {
    QTest::addColumn<bool>("no_lugar");
    QTest::newRow("substituindo") << false;
    // The folder refuses new files, so the save writes over the file itself.
    QTest::newRow("gravando no lugar") << true;
}

void TesteGravacaoWindows::arquivo_aberto_em_outro_programa() {
    QFETCH(bool, no_lugar);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    // Another program, not a thread of this one, holds the file open without sharing it.
    QProcess outro;
    outro.start(QCoreApplication::applicationFilePath(),
                {QString(SEGURAR), QDir::toNativeSeparators(destino)});
    QVERIFY(outro.waitForStarted());
    QVERIFY(outro.waitForReadyRead(30000));
    QCOMPARE(outro.readLine().trimmed(), QByteArray("segurando"));

    ObservadorGravacao observador;
    observador.antes_de = [no_lugar](EtapaGravacao etapa, const std::filesystem::path&) {
        return no_lugar && etapa == EtapaGravacao::CRIAR_TEMPORARIO
                   ? std::make_error_code(std::errc::permission_denied)
                   : std::error_code{};
    };
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    outro.closeWriteChannel();
    QVERIFY(outro.waitForFinished(30000));
    QCOMPARE(outro.exitCode(), 0);

    QVERIFY2(motivo, "a save over a file held by another program reported success");
    QVERIFY2(QString::fromStdString(*motivo).endsWith(
                 "o arquivo está aberto em outro programa (o Excel, por exemplo); feche-o e salve "
                 "de novo"),
             motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});

    // Closed in the other program, the same save goes through.
    const auto depois =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo); });
    QVERIFY2(!depois, depois ? depois->c_str() : "");
    QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
}

// What the system's replace call did to the files before it failed with its code, as Microsoft's
// documentation describes each failure.
enum class Efeito {
    NADA,                // both files keep their names
    REMOVE_O_ANTERIOR,   // the earlier file is gone, the new one keeps its own name
    ANTERIOR_NA_RESERVA, // the earlier file was set aside under the backup name
};
Q_DECLARE_METATYPE(Efeito)

void TesteGravacaoWindows::troca_que_falha_nunca_perde_os_dois_data() {
    QTest::addColumn<uint>("codigo");
    QTest::addColumn<Efeito>("efeito");
    QTest::addColumn<bool>("gravado");
    QTest::newRow("1176 sem o anterior")
        << uint(ERROR_UNABLE_TO_MOVE_REPLACEMENT) << Efeito::REMOVE_O_ANTERIOR << true;
    QTest::newRow("1176, os dois com seus nomes")
        << uint(ERROR_UNABLE_TO_MOVE_REPLACEMENT) << Efeito::NADA << true;
    QTest::newRow("1177, o anterior na reserva")
        << uint(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) << Efeito::ANTERIOR_NA_RESERVA << true;
    QTest::newRow("outra falha, o anterior sumiu")
        << uint(ERROR_INVALID_PARAMETER) << Efeito::REMOVE_O_ANTERIOR << true;
    QTest::newRow("outra falha, o anterior na reserva")
        << uint(ERROR_INVALID_PARAMETER) << Efeito::ANTERIOR_NA_RESERVA << true;
    // The target untouched: an ordinary failure, the earlier file as it was.
    QTest::newRow("outra falha, nada mudou")
        << uint(ERROR_INVALID_PARAMETER) << Efeito::NADA << false;
}

void TesteGravacaoWindows::troca_que_falha_nunca_perde_os_dois() {
    QFETCH(uint, codigo);
    QFETCH(Efeito, efeito);
    QFETCH(bool, gravado);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    int chamadas = 0;
    ObservadorGravacao observador;
    observador.troca_do_windows = [&](const std::filesystem::path& alvo,
                                      const std::filesystem::path&,
                                      const std::filesystem::path& reserva) -> unsigned long {
        ++chamadas;
        if (efeito == Efeito::REMOVE_O_ANTERIOR) {
            ::DeleteFileW(alvo.c_str());
        } else if (efeito == Efeito::ANTERIOR_NA_RESERVA) {
            ::MoveFileExW(alvo.c_str(), reserva.c_str(), 0);
        }
        return codigo;
    };
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QCOMPARE(chamadas, 1);
    if (gravado) {
        QVERIFY2(!motivo, motivo ? motivo->c_str() : "");
        QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
    } else {
        QVERIFY(motivo);
        QVERIFY2(QString::fromStdString(*motivo).startsWith("não foi possível substituir "),
                 motivo->c_str());
        QCOMPARE(apoio::ler_arquivo(destino), anterior);
    }
    // Neither the new file nor the earlier one set aside is left beside it.
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
}

void TesteGravacaoWindows::novo_fora_do_lugar_fica_guardado() {
    // The earlier file set aside (1177), and the new file cannot take the name either, held open
    // without sharing: the earlier file goes back to its name, and the new one stays, named in
    // the message, so neither the bets nor the earlier file are lost.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    HANDLE preso = INVALID_HANDLE_VALUE;
    std::filesystem::path temporario;
    ObservadorGravacao observador;
    observador.troca_do_windows = [&](const std::filesystem::path& alvo,
                                      const std::filesystem::path& origem,
                                      const std::filesystem::path& reserva) -> unsigned long {
        temporario = origem;
        ::MoveFileExW(alvo.c_str(), reserva.c_str(), 0);
        preso = ::CreateFileW(origem.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        return ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
    };
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    QVERIFY(preso != INVALID_HANDLE_VALUE);
    ::CloseHandle(preso);

    QVERIFY2(motivo, "a save whose new file could not take its name reported success");
    const QString nome = QString::fromStdWString(temporario.filename().wstring());
    const QString texto = QString::fromStdString(*motivo);
    QVERIFY2(texto.startsWith("os jogos ficaram salvos em " + nome + ", na mesma pasta de " +
                              QString::fromStdString(
                                  quinzola::interno::caminho_na_mensagem(apoio::caminho(destino))) +
                              ", que não pôde ser substituído: "),
             motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(pasta.filePath(nome)), QByteArray::fromStdString(novo));
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    QStringList esperado{"jogos.xlsx", nome};
    esperado.sort();
    QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), esperado);
}

void TesteGravacaoWindows::temporario_preso_na_troca_de_verdade() {
    // The system's own replace call, with the new file held open by another program that does
    // not share it (an antivirus, an indexer) just before it takes the target's name.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString destino = pasta.filePath("jogos.xlsx");
    QVERIFY(apoio::gravar_arquivo(destino, anterior));

    QProcess outro;
    std::filesystem::path temporario;
    bool segurando = false;
    ObservadorGravacao observador;
    observador.antes_de = [&](EtapaGravacao etapa,
                              const std::filesystem::path& sobre) -> std::error_code {
        if (etapa == EtapaGravacao::SUBSTITUIR) {
            temporario = sobre;
            outro.start(QCoreApplication::applicationFilePath(),
                        {QString(SEGURAR), QString::fromStdWString(sobre.wstring())});
            segurando = outro.waitForStarted() && outro.waitForReadyRead(30000) &&
                        outro.readLine().trimmed() == "segurando";
        }
        return {};
    };
    const auto motivo =
        apoio::falha_de([&] { gravar_substituindo(apoio::caminho(destino), novo, &observador); });
    outro.closeWriteChannel();
    QVERIFY(outro.waitForFinished(30000));
    QVERIFY(segurando);

    // However the system answers, the bets are somewhere and the earlier file is not lost. (Wine
    // refuses at once for the held file, both files keeping their names.)
    const QString nome = QString::fromStdWString(temporario.filename().wstring());
    if (!motivo) {
        QCOMPARE(apoio::ler_arquivo(destino), QByteArray::fromStdString(novo));
        QCOMPARE(apoio::conteudo_da_pasta(pasta.path()), QStringList{"jogos.xlsx"});
        return;
    }
    if (QString::fromStdString(*motivo).contains(nome)) {
        QCOMPARE(apoio::ler_arquivo(pasta.filePath(nome)), QByteArray::fromStdString(novo));
        return;
    }
    QVERIFY2(QString::fromStdString(*motivo).startsWith("não foi possível substituir "),
             motivo->c_str());
    QCOMPARE(apoio::ler_arquivo(destino), anterior);
    // The new file, held by the other program while the save ended, could not be removed then;
    // nothing else is left.
    QStringList resto = apoio::conteudo_da_pasta(pasta.path());
    resto.removeAll(nome);
    QCOMPARE(resto, QStringList{"jogos.xlsx"});
}

namespace {

// The other program: holds the file named on its command line open without sharing it, as Excel
// holds an open workbook, until its standard input closes. Says "segurando" once it holds it.
int segurar_arquivo(const char* caminho) {
    const HANDLE arquivo = ::CreateFileA(caminho, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        std::printf("falhou %lu\n", ::GetLastError());
        return 1;
    }
    std::printf("segurando\n");
    std::fflush(stdout);
    char c = 0;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    ::CloseHandle(arquivo);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The test starts itself again as the other program.
    if (argc == 3 && std::strcmp(argv[1], SEGURAR) == 0) {
        return segurar_arquivo(argv[2]);
    }
    QCoreApplication app(argc, argv);
    TesteGravacaoWindows teste;
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_gravacao_windows.moc"
