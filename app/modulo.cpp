#include "app/modulo.h"

#include "app/textos.h"
#include "export/exportar.h"

#include <QFile>
#include <QLibrary>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

namespace quinzola {

namespace {

// Belongs to root or to this process's user and no one else may write it, the check a loader
// hardening makes: anyone who could write the file or a folder above it could swap the module.
// A folder above may be shared if it is sticky (as /tmp): others may add entries there, but not
// rename or remove ours.
bool de_confianca(const std::filesystem::path& caminho, bool compartilhada_se_fixa) {
    struct stat dados {};
    if (::stat(caminho.c_str(), &dados) != 0) {
        return false;
    }
    if (dados.st_uid != 0 && dados.st_uid != ::geteuid()) {
        return false;
    }
    if ((dados.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return compartilhada_se_fixa && S_ISDIR(dados.st_mode) && (dados.st_mode & S_ISVTX) != 0;
}

// The module's real path when it may be opened, else empty: the folder absolute (a relative one,
// "." included, would be the current folder's), the file a regular one, and it and every folder
// up to the root trusted, as they are after every link is resolved.
std::filesystem::path caminho_de_confianca(const QString& pasta) {
    const std::filesystem::path nativa(QFile::encodeName(pasta).toStdString());
    if (!nativa.is_absolute()) {
        return {};
    }
    std::error_code erro;
    std::filesystem::path real = std::filesystem::canonical(nativa / modulo::ARQUIVO, erro);
    if (erro || !std::filesystem::is_regular_file(real, erro)) {
        return {};
    }
    std::filesystem::path acima = real.parent_path();
    if (!de_confianca(real, false) || !de_confianca(acima, false)) {
        return {};
    }
    while (acima != acima.root_path()) {
        acima = acima.parent_path();
        if (!de_confianca(acima, true)) {
            return {};
        }
    }
    return real;
}

const char* texto(RecusaModulo recusa) {
    return recusa == RecusaModulo::AUSENTE ? textos::MODULO_AUSENTE : textos::MODULO_OUTRA_VERSAO;
}

} // namespace

Modulo::Modulo(QString pasta, std::string versao)
    : pasta_(std::move(pasta)), versao_(std::move(versao)) {}

const modulo::Entradas& Modulo::entradas() {
    const std::lock_guard trava(abrindo_);
    if (entradas_) {
        return *entradas_;
    }
    const std::filesystem::path caminho = caminho_de_confianca(pasta_);
    if (caminho.empty()) {
        throw RecusaModulo::AUSENTE;
    }
    // Never unloaded: what it makes, and its libraries' global state, live until the process
    // ends. QLibrary's errorString() is English, so the caller gives the player its own text.
    QLibrary biblioteca(QFile::decodeName(caminho.c_str()));
    biblioteca.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!biblioteca.load()) {
        throw RecusaModulo::AUSENTE;
    }
    const auto versao =
        reinterpret_cast<modulo::FuncaoVersao>(biblioteca.resolve(modulo::SIMBOLO_VERSAO));
    const auto entradas =
        reinterpret_cast<modulo::FuncaoEntradas>(biblioteca.resolve(modulo::SIMBOLO_ENTRADAS));
    if (!versao || !entradas) {
        throw RecusaModulo::AUSENTE;
    }
    const char* const dele = versao();
    if (!dele || versao_ != dele) {
        throw RecusaModulo::OUTRA_VERSAO;
    }
    const modulo::Entradas* const dadas = entradas();
    if (!dadas || !dadas->criar_fonte || !dadas->salvar_xlsx || !dadas->salvar_lista_pdf) {
        throw RecusaModulo::AUSENTE;
    }
    entradas_ = dadas;
    return *entradas_;
}

FonteDoModulo::FonteDoModulo(std::shared_ptr<Modulo> modulo, std::string url,
                             std::string arquivo_ca)
    : modulo_(std::move(modulo)), url_(std::move(url)), arquivo_ca_(std::move(arquivo_ca)) {}

FonteDoModulo::~FonteDoModulo() = default;

TabelaHistorico FonteDoModulo::buscar_historico(std::string_view id_jogo, std::stop_token parar) {
    FonteResultados* fonte = nullptr;
    {
        const std::lock_guard trava(fazendo_);
        if (!fonte_) {
            const modulo::Entradas* entradas = nullptr;
            try {
                entradas = &modulo_->entradas();
            } catch (const RecusaModulo recusa) {
                throw ErroFonte(texto(recusa));
            }
            fonte_.reset(entradas->criar_fonte(url_.c_str(), arquivo_ca_.c_str()));
            if (!fonte_) {
                throw std::bad_alloc();
            }
        }
        fonte = fonte_.get();
    }
    return fonte->buscar_historico(id_jogo, std::move(parar));
}

GravadorDoModulo::GravadorDoModulo(std::shared_ptr<Modulo> modulo) : modulo_(std::move(modulo)) {}

const modulo::Entradas& GravadorDoModulo::entradas() {
    try {
        return modulo_->entradas();
    } catch (const RecusaModulo recusa) {
        throw ErroGravacao(texto(recusa));
    }
}

void GravadorDoModulo::salvar_xlsx(const std::filesystem::path& destino,
                                   const std::vector<std::vector<int>>& jogos) {
    entradas().salvar_xlsx(destino, jogos);
}

void GravadorDoModulo::salvar_lista_pdf(const std::filesystem::path& destino,
                                        const std::vector<std::vector<int>>& jogos) {
    entradas().salvar_lista_pdf(destino, jogos);
}

} // namespace quinzola
