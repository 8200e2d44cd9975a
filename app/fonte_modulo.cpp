#include "app/fonte_modulo.h"

#include "app/textos.h"
#include "history/https/modulo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstring>
#include <new>
#include <utility>

namespace quinzola {

FonteDoModulo::FonteDoModulo(std::string caminho, std::string url, std::string arquivo_ca,
                             std::string versao)
    : caminho_(std::move(caminho)), url_(std::move(url)), arquivo_ca_(std::move(arquivo_ca)),
      versao_(std::move(versao)) {}

FonteDoModulo::~FonteDoModulo() = default;

FonteResultados& FonteDoModulo::fonte() {
    const std::lock_guard trava(abrindo_);
    if (fonte_) {
        return *fonte_;
    }
    // Never closed: the source it makes, and libcurl's global state, live until the process ends.
    // The dlerror() text is the system's English, so the player gets the program's own.
    void* modulo = dlopen(caminho_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo) {
        throw ErroFonte(textos::MODULO_HTTPS_AUSENTE);
    }
    const auto versao =
        reinterpret_cast<modulo_https::FuncaoVersao>(dlsym(modulo, modulo_https::SIMBOLO_VERSAO));
    const auto criar =
        reinterpret_cast<modulo_https::FuncaoCriar>(dlsym(modulo, modulo_https::SIMBOLO_CRIAR));
    if (!versao || !criar) {
        throw ErroFonte(textos::MODULO_HTTPS_AUSENTE);
    }
    const char* const dele = versao();
    if (!dele || versao_ != dele) {
        throw ErroFonte(textos::MODULO_HTTPS_OUTRA_VERSAO);
    }
    fonte_.reset(criar(url_.c_str(), arquivo_ca_.c_str()));
    if (!fonte_) {
        throw std::bad_alloc();
    }
    return *fonte_;
}

TabelaHistorico FonteDoModulo::buscar_historico(std::string_view id_jogo, std::stop_token parar) {
    return fonte().buscar_historico(id_jogo, std::move(parar));
}

std::string caminho_modulo_https(const QString& pasta_executavel) {
    const QDir pasta(pasta_executavel);
    const QString junto = pasta.filePath(QString::fromLatin1(modulo_https::ARQUIVO));
    const QString caminho = QFileInfo(junto).isFile()
                                ? junto
                                : pasta.filePath(QStringLiteral(QUINZOLA_MODULOS_DESDE_BIN "/") +
                                                 QString::fromLatin1(modulo_https::ARQUIVO));
    return QFile::encodeName(QDir::cleanPath(QFileInfo(caminho).absoluteFilePath())).toStdString();
}

} // namespace quinzola
