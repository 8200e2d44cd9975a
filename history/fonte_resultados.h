#pragma once

#include "common/erro.h"
#include "history/tabela.h"

#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace quinzola {

// A failure of the results source; what() is a readable message in Portuguese.
class ErroFonte : public Erro {
public:
    using Erro::Erro;
};

// Where the draw history comes from. Called from worker threads, so implementations must allow
// concurrent calls.
class FonteResultados {
public:
    virtual ~FonteResultados() = default;
    // The whole history of the game `id_jogo`; throws ErroFonte (or another std::exception) on
    // failure. Gives up soon after `parar` is requested, preferably with CargaParada; whatever it
    // ends with then, the load reports nothing.
    virtual TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token parar) = 0;
};

inline constexpr std::string_view ID_JOGO = "quinzola";

} // namespace quinzola
