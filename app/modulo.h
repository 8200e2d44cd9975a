#pragma once

// The HTTPS source and the writers, opened from their module at first use rather than linked
// (Debian): the window then shows before libcurl, OpenSSL, libxlsxwriter, libharu and the
// thirty-odd libraries behind them are mapped. Once opened, the module stays for the life of the
// process.

#include "export/gravador.h"
#include "history/fonte_resultados.h"
#include "modulo/modulo.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>

namespace quinzola {

// Why the module was not used: missing, unreadable, without its entry points, or in a place
// another user could have written it; or built as another version of the program.
enum class RecusaModulo { AUSENTE, OUTRA_VERSAO };

// The module in `pasta`, an absolute folder: the package's, fixed when building, or a build
// tree's own. Opened at the first call, under a lock; a refused module is tried again at the next.
class Modulo {
public:
    explicit Modulo(QString pasta, std::string versao = QUINZOLA_VERSAO);

    // Throws RecusaModulo. The module, and every folder above it, must belong to root or to this
    // process's user and be writable by no one else (a folder above may be shared if sticky).
    const modulo::Entradas& entradas();

private:
    QString pasta_;
    std::string versao_;
    std::mutex abrindo_;
    const modulo::Entradas* entradas_ = nullptr;
};

// The HTTPS source the module makes, made at the first load. Throws ErroFonte with the player's
// text when the module is refused.
class FonteDoModulo : public FonteResultados {
public:
    FonteDoModulo(std::shared_ptr<Modulo> modulo, std::string url, std::string arquivo_ca = {});
    ~FonteDoModulo() override;

    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token parar) override;

private:
    std::shared_ptr<Modulo> modulo_;
    std::string url_;
    std::string arquivo_ca_;
    std::mutex fazendo_;
    std::unique_ptr<FonteResultados> fonte_;
};

// The module's writers. Throws ErroGravacao with the player's text when the module is refused.
class GravadorDoModulo : public Gravador {
public:
    explicit GravadorDoModulo(std::shared_ptr<Modulo> modulo);

    void salvar_xlsx(const std::filesystem::path& destino,
                     const std::vector<std::vector<int>>& jogos) override;
    void salvar_lista_pdf(const std::filesystem::path& destino,
                          const std::vector<std::vector<int>>& jogos) override;

private:
    const modulo::Entradas& entradas();

    std::shared_ptr<Modulo> modulo_;
};

} // namespace quinzola
