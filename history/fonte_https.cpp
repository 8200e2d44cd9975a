#include "fonte_https.h"

#include <utility>

namespace quinzola {

FonteHttps::FonteHttps(OpcoesTransporte opcoes) : opcoes_(std::move(opcoes)) {}

TabelaHistorico FonteHttps::buscar_historico(std::string_view, std::stop_token) {
    throw ErroFonte("fonte HTTPS ainda não disponível");
}

} // namespace quinzola
