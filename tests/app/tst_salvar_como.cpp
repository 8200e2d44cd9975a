// Windows' own Save As dialog, shown for real (under Wine, on a virtual display) and answered by
// a thread of the test as a player would: a name typed, Save or Cancel pressed, the system's
// question before replacing a file answered. The control ids are comdlg32's, which Wine's dialog
// keeps.
#include "app/dialogos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace quinzola;

namespace {

constexpr int ID_NOME = 1152;  // the file name field
constexpr int ID_TIPOS = 1136; // the file types list
constexpr int ESPERA_MAXIMA_MS = 20000;

struct Busca {
    HWND exceto;
    HWND achada;
};

BOOL CALLBACK olhar_janela(HWND janela, LPARAM dado) {
    auto* busca = reinterpret_cast<Busca*>(dado);
    DWORD processo = 0;
    GetWindowThreadProcessId(janela, &processo);
    wchar_t classe[16] = {};
    GetClassNameW(janela, classe, 16);
    if (processo == GetCurrentProcessId() && janela != busca->exceto && IsWindowVisible(janela) &&
        wcscmp(classe, L"#32770") == 0) {
        busca->achada = janela;
        return FALSE;
    }
    return TRUE;
}

// The process's visible dialog other than `exceto`, waited for; nullptr when none comes.
HWND esperar_dialogo(HWND exceto = nullptr) {
    for (int esperado = 0; esperado < ESPERA_MAXIMA_MS; esperado += 50) {
        Busca busca{exceto, nullptr};
        EnumWindows(olhar_janela, reinterpret_cast<LPARAM>(&busca));
        if (busca.achada != nullptr) {
            return busca.achada;
        }
        Sleep(50);
    }
    return nullptr;
}

QString texto_de(HWND controle) {
    wchar_t texto[512] = {};
    GetWindowTextW(controle, texto, 512);
    return QString::fromWCharArray(texto);
}

// What the player does in the dialog, step by step.
enum class Passo { SALVAR, CANCELAR, SUBSTITUIR, NAO_SUBSTITUIR };

struct Observado {
    QString nome_inicial;
    bool tipos_visiveis = true;
    int perguntas = 0;
    bool completo = false;
};

// Plays `passos` in the dialog that opens, the name `nome` typed before the first Save.
std::jthread responder(const QString& nome, std::vector<Passo> passos, Observado& visto) {
    return std::jthread([nome, passos = std::move(passos), &visto] {
        HWND dialogo = esperar_dialogo();
        if (dialogo == nullptr) {
            return;
        }
        visto.nome_inicial = texto_de(GetDlgItem(dialogo, ID_NOME));
        const HWND tipos = GetDlgItem(dialogo, ID_TIPOS);
        visto.tipos_visiveis = tipos != nullptr && IsWindowVisible(tipos);
        const std::wstring largo = nome.toStdWString();
        SendMessageW(GetDlgItem(dialogo, ID_NOME), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(largo.c_str()));
        for (const Passo passo : passos) {
            switch (passo) {
            case Passo::SALVAR:
                PostMessageW(dialogo, WM_COMMAND, IDOK, 0);
                break;
            case Passo::CANCELAR:
                PostMessageW(dialogo, WM_COMMAND, IDCANCEL, 0);
                break;
            case Passo::SUBSTITUIR:
            case Passo::NAO_SUBSTITUIR: {
                HWND pergunta = esperar_dialogo(dialogo);
                if (pergunta == nullptr) {
                    return;
                }
                ++visto.perguntas;
                PostMessageW(pergunta, WM_COMMAND, passo == Passo::SUBSTITUIR ? IDYES : IDNO, 0);
                // The dialog is back once the question is gone.
                for (int esperado = 0; IsWindow(pergunta) && esperado < ESPERA_MAXIMA_MS;
                     esperado += 50) {
                    Sleep(50);
                }
                break;
            }
            }
        }
        visto.completo = true;
    });
}

bool chave_existe(const wchar_t* caminho) {
    HKEY chave = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, caminho, 0, KEY_READ, &chave) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(chave);
    return true;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Passo>)

class TesteSalvarComo : public QObject {
    Q_OBJECT

private slots:
    void escolha_data();
    void escolha();
    void nada_do_programa_no_dialogo();
    void nada_guardado_pelo_programa();
};

void TesteSalvarComo::escolha_data() {
    QTest::addColumn<QString>("sufixo");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("existente");
    QTest::addColumn<std::vector<Passo>>("passos");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<int>("perguntas");
    using enum Passo;
    QTest::newRow("nome sem extensão, planilha") << "xlsx"
                                                 << "jogos"
                                                 << "" << std::vector{SALVAR} << "jogos.xlsx" << 0;
    QTest::newRow("nome sem extensão, PDF") << "pdf"
                                            << "jogos"
                                            << "" << std::vector{SALVAR} << "jogos.pdf" << 0;
    QTest::newRow("nome com a extensão") << "xlsx"
                                         << "jogos.xlsx"
                                         << "" << std::vector{SALVAR} << "jogos.xlsx" << 0;
    QTest::newRow("nome acentuado") << "pdf"
                                    << "apostas de março"
                                    << "" << std::vector{SALVAR} << "apostas de março.pdf" << 0;
    QTest::newRow("cancelado") << "xlsx"
                               << "jogos"
                               << "" << std::vector{CANCELAR} << "" << 0;
    QTest::newRow("existente, substituído")
        << "pdf"
        << "jogos"
        << "jogos.pdf" << std::vector{SALVAR, SUBSTITUIR} << "jogos.pdf" << 1;
    QTest::newRow("existente, mantido e cancelado")
        << "xlsx"
        << "jogos"
        << "jogos.xlsx" << std::vector{SALVAR, NAO_SUBSTITUIR, CANCELAR} << "" << 1;
}

void TesteSalvarComo::escolha() {
    QFETCH(QString, sufixo);
    QFETCH(QString, digitado);
    QFETCH(QString, existente);
    QFETCH(std::vector<Passo>, passos);
    QFETCH(QString, esperado);
    QFETCH(int, perguntas);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    if (!existente.isEmpty()) {
        QFile arquivo(pasta.filePath(existente));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }
    Observado visto;
    std::optional<QString> escolhido;
    {
        auto jogador = responder(QDir::toNativeSeparators(pasta.filePath(digitado)), passos, visto);
        DialogosQt dialogos;
        escolhido = dialogos.arquivo_para_salvar(nullptr, sufixo);
    }
    QVERIFY(visto.completo);
    QCOMPARE(visto.perguntas, perguntas);
    if (esperado.isEmpty()) {
        QVERIFY(!escolhido.has_value());
    } else {
        QVERIFY(escolhido.has_value());
        QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(*escolhido)),
                 QDir::cleanPath(pasta.filePath(esperado)));
    }
}

void TesteSalvarComo::nada_do_programa_no_dialogo() {
    Observado visto;
    {
        auto jogador = responder("", {Passo::CANCELAR}, visto);
        DialogosQt dialogos;
        QVERIFY(!dialogos.arquivo_para_salvar(nullptr, "xlsx").has_value());
    }
    QVERIFY(visto.completo);
    // No proposed name and no file types of the program's own.
    QCOMPARE(visto.nome_inicial, QString());
    QVERIFY(!visto.tipos_visiveis);
}

void TesteSalvarComo::nada_guardado_pelo_programa() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    Observado visto;
    {
        auto jogador =
            responder(QDir::toNativeSeparators(pasta.filePath("jogos")), {Passo::SALVAR}, visto);
        DialogosQt dialogos;
        QVERIFY(dialogos.arquivo_para_salvar(nullptr, "pdf").has_value());
    }
    QVERIFY(visto.completo);
    // Qt's file dialog would keep its folder and history under its own key.
    QVERIFY(!chave_existe(L"Software\\QtProject"));
}

QTEST_MAIN(TesteSalvarComo)
#include "tst_salvar_como.moc"
