#include "app/modulos.h"

#include "app/textos.h"
#include "export/exportar.h"
#include "export/modulo.h"
#include "history/https/modulo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <new>
#include <utility>

namespace quinzola {

void* abrir_modulo(const Modulo& modulo, const char* simbolo_versao, const char* simbolo_criar) {
    // Never closed: what it makes, and its libraries' global state, live until the process
    // ends. dlerror() is the system's English, so the caller gives the player its own text.
    void* aberto = dlopen(modulo.caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!aberto) {
        throw RecusaModulo::AUSENTE;
    }
    const auto versao = reinterpret_cast<const char* (*)()>(dlsym(aberto, simbolo_versao));
    void* const criar = dlsym(aberto, simbolo_criar);
    if (!versao || !criar) {
        throw RecusaModulo::AUSENTE;
    }
    const char* const dele = versao();
    if (!dele || modulo.versao != dele) {
        throw RecusaModulo::OUTRA_VERSAO;
    }
    return criar;
}

namespace {

// What the module's entry point made, kept in `feito` from the first call on. A refused module
// throws Falha with the player's text, `ausente` or `outra_versao`; a null answer is the module
// out of memory. The caller holds its lock.
template <typename Falha, typename T, typename Fazer>
T& feito_pelo_modulo(std::unique_ptr<T>& feito, const Modulo& modulo, const char* simbolo_versao,
                     const char* simbolo_criar, const char* ausente, const char* outra_versao,
                     Fazer fazer) {
    if (!feito) {
        void* criar = nullptr;
        try {
            criar = abrir_modulo(modulo, simbolo_versao, simbolo_criar);
        } catch (const RecusaModulo recusa) {
            throw Falha(recusa == RecusaModulo::AUSENTE ? ausente : outra_versao);
        }
        feito.reset(fazer(criar));
        if (!feito) {
            throw std::bad_alloc();
        }
    }
    return *feito;
}

} // namespace

FonteDoModulo::FonteDoModulo(Modulo modulo, std::string url, std::string arquivo_ca)
    : modulo_(std::move(modulo)), url_(std::move(url)), arquivo_ca_(std::move(arquivo_ca)) {}

FonteDoModulo::~FonteDoModulo() = default;

FonteResultados& FonteDoModulo::fonte() {
    const std::lock_guard trava(abrindo_);
    return feito_pelo_modulo<ErroFonte>(fonte_, modulo_, modulo_https::SIMBOLO_VERSAO,
                                        modulo_https::SIMBOLO_CRIAR, textos::MODULO_HTTPS_AUSENTE,
                                        textos::MODULO_HTTPS_OUTRA_VERSAO, [this](void* criar) {
                                            return reinterpret_cast<modulo_https::FuncaoCriar>(
                                                criar)(url_.c_str(), arquivo_ca_.c_str());
                                        });
}

TabelaHistorico FonteDoModulo::buscar_historico(std::string_view id_jogo, std::stop_token parar) {
    return fonte().buscar_historico(id_jogo, std::move(parar));
}

GravadorDoModulo::GravadorDoModulo(Modulo modulo) : modulo_(std::move(modulo)) {}

GravadorDoModulo::~GravadorDoModulo() = default;

Gravador& GravadorDoModulo::gravador() {
    const std::lock_guard trava(abrindo_);
    return feito_pelo_modulo<ErroGravacao>(
        gravador_, modulo_, modulo_exportar::SIMBOLO_VERSAO, modulo_exportar::SIMBOLO_CRIAR,
        textos::MODULO_EXPORTAR_AUSENTE, textos::MODULO_EXPORTAR_OUTRA_VERSAO,
        [](void* criar) { return reinterpret_cast<modulo_exportar::FuncaoCriar>(criar)(); });
}

void GravadorDoModulo::salvar_xlsx(const std::filesystem::path& destino,
                                   const std::vector<std::vector<int>>& jogos) {
    gravador().salvar_xlsx(destino, jogos);
}

void GravadorDoModulo::salvar_lista_pdf(const std::filesystem::path& destino,
                                        const std::vector<std::vector<int>>& jogos) {
    gravador().salvar_lista_pdf(destino, jogos);
}

std::string caminho_modulo(const QString& pasta_executavel, const char* arquivo) {
    const QDir pasta(pasta_executavel);
    const QString junto = pasta.filePath(QString::fromLatin1(arquivo));
    const QString caminho = QFileInfo(junto).isFile()
                                ? junto
                                : pasta.filePath(QStringLiteral(QUINZOLA_MODULOS_DESDE_BIN "/") +
                                                 QString::fromLatin1(arquivo));
    return QFile::encodeName(QDir::cleanPath(QFileInfo(caminho).absoluteFilePath())).toStdString();
}

} // namespace quinzola
