#pragma once

// The parts of the program opened from modules of their own at first use rather than linked
// (Debian): the HTTPS source at the first load, the writers at the first save. The window then
// shows before libcurl, OpenSSL, libxlsxwriter, libharu and the thirty libraries behind them are
// mapped. Once opened, a module stays for the life of the process.

#include "export/gravador.h"
#include "history/fonte_resultados.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>

namespace quinzola {

// Why a module was not used: missing, unreadable or without its entry points; or built as
// another version of the program.
enum class RecusaModulo { AUSENTE, OUTRA_VERSAO };

// Where to find a module, and the version of the program it must have been built as.
struct Modulo {
    std::string caminho;
    std::string versao = QUINZOLA_VERSAO;
};

// Opens the module, checks that the function named `simbolo_versao` answers its version, and
// gives the function named `simbolo_criar`. Throws RecusaModulo.
void* abrir_modulo(const Modulo& modulo, const char* simbolo_versao, const char* simbolo_criar);

// The HTTPS source of history/https/modulo.h, opened at the first load; the next call tries
// again after a failure. Throws ErroFonte with a player's text when the module is refused.
class FonteDoModulo : public FonteResultados {
public:
    FonteDoModulo(Modulo modulo, std::string url, std::string arquivo_ca = {});
    ~FonteDoModulo() override;

    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token parar) override;

private:
    FonteResultados& fonte();

    Modulo modulo_;
    std::string url_;
    std::string arquivo_ca_;
    std::mutex abrindo_;
    std::unique_ptr<FonteResultados> fonte_;
};

// The writers of export/modulo.h, opened at the first save; the next save tries again after a
// failure. Throws ErroGravacao with a player's text when the module is refused.
class GravadorDoModulo : public Gravador {
public:
    explicit GravadorDoModulo(Modulo modulo);
    ~GravadorDoModulo() override;

    void salvar_xlsx(const std::filesystem::path& destino,
                     const std::vector<std::vector<int>>& jogos) override;
    void salvar_lista_pdf(const std::filesystem::path& destino,
                          const std::vector<std::vector<int>>& jogos) override;

private:
    Gravador& gravador();

    Modulo modulo_;
    std::mutex abrindo_;
    std::unique_ptr<Gravador> gravador_;
};

// The module file `arquivo` beside the executable (the build folder), else in the installed
// modules folder relative to the executable's.
std::string caminho_modulo(const QString& pasta_executavel, const char* arquivo);

} // namespace quinzola
