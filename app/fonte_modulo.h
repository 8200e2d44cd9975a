#pragma once

#include "history/fonte_resultados.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>

namespace quinzola {

// The HTTPS source of the module (history/https/modulo.h), loaded at the first load rather than
// linked: the window shows before libcurl and its thirty libraries are mapped. Once opened, the
// module stays for the life of the process.
class FonteDoModulo : public FonteResultados {
public:
    // `caminho`: the module file; `versao`: the only version of it that is used.
    FonteDoModulo(std::string caminho, std::string url, std::string arquivo_ca = {},
                  std::string versao = QUINZOLA_VERSAO);
    ~FonteDoModulo() override;

    // Opens the module on the first call, then asks its source. Throws ErroFonte with a player's
    // text when the module is missing, unreadable, of another version or lacks its entry points;
    // the next call tries again.
    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token parar) override;

private:
    FonteResultados& fonte();

    std::string caminho_;
    std::string url_;
    std::string arquivo_ca_;
    std::string versao_;
    std::mutex abrindo_;
    std::unique_ptr<FonteResultados> fonte_;
};

// The module beside the executable (the build folder), else in the installed modules folder
// relative to the executable's.
std::string caminho_modulo_https(const QString& pasta_executavel);

} // namespace quinzola
