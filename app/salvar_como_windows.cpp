#include "app/dialogos.h"
#include "app/textos.h"
#include "common/erro.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

#include <shobjidl.h>

#include <string>

namespace quinzola {
namespace {

// Holds one COM interface and releases it when it goes.
template <typename Interface> class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    Interface** endereco() { return &p_; }
    Interface* operator->() const { return p_; }

private:
    Interface* p_ = nullptr;
};

// COM for this thread for the dialog's life. On the UI thread Qt has already entered it, and
// then this call only counts one more use, which its documentation asks to balance.
class UsoCom {
public:
    UsoCom() : resultado_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    UsoCom(const UsoCom&) = delete;
    UsoCom& operator=(const UsoCom&) = delete;
    ~UsoCom() {
        if (SUCCEEDED(resultado_)) {
            CoUninitialize();
        }
    }

private:
    HRESULT resultado_;
};

void exigir(HRESULT resultado) {
    if (FAILED(resultado)) {
        const QString codigo = QString::number(static_cast<unsigned long>(resultado), 16)
                                   .toUpper()
                                   .rightJustified(8, '0');
        throw Erro(QString::fromUtf8(textos::DIALOGO_SISTEMA_FALHOU).arg(codigo).toStdString());
    }
}

// The dialog is modal to the program's window; only Windows' own platform has a native one.
HWND janela_dona(QWidget* pai) {
    if (pai == nullptr || QGuiApplication::platformName() != QLatin1String("windows")) {
        return nullptr;
    }
    return reinterpret_cast<HWND>(pai->window()->winId());
}

} // namespace

// Windows' own Save As dialog, not Qt's: QFileDialog stores its state in the registry. No title,
// filter or proposed name of the program's; the system keeps its own recent folders and asks
// before replacing a file.
std::optional<QString> DialogosQt::arquivo_para_salvar(QWidget* pai, const QString& sufixo) {
    const UsoCom com;
    Com<IFileSaveDialog> dialogo;
    exigir(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                            IID_PPV_ARGS(dialogo.endereco())));
    FILEOPENDIALOGOPTIONS opcoes = 0;
    exigir(dialogo->GetOptions(&opcoes));
    exigir(dialogo->SetOptions(opcoes | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM |
                               FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST));
    const std::wstring extensao = sufixo.toStdWString();
    exigir(dialogo->SetDefaultExtension(extensao.c_str()));
    const HRESULT resposta = dialogo->Show(janela_dona(pai));
    if (resposta == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return std::nullopt;
    }
    exigir(resposta);
    Com<IShellItem> item;
    exigir(dialogo->GetResult(item.endereco()));
    PWSTR caminho = nullptr;
    exigir(item->GetDisplayName(SIGDN_FILESYSPATH, &caminho));
    QString arquivo = QString::fromWCharArray(caminho);
    CoTaskMemFree(caminho);
    return arquivo;
}

} // namespace quinzola
