#pragma once

#include "fonte_resultados.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola {

inline constexpr std::string_view URL_RESULTADOS =
    "https://servicebus2.caixa.gov.br/portaldeloterias/api/resultados/download?modalidade=quinzola";

struct OpcoesTransporte {
    std::string url = std::string(URL_RESULTADOS);
    long tempo_conexao_s = 15;
    // Abort when slower than velocidade_minima bytes/s for tempo_lento_s seconds.
    long velocidade_minima = 1024;
    long tempo_lento_s = 30;
    // The whole transfer; a server trickling just above the minimum speed ends here.
    long tempo_total_s = 300;
    long max_redirecionamentos = 5;
    std::size_t max_corpo = 50u * 1024u * 1024u;
    // Trust anchors (PEM file) used instead of the system's store; empty means the system's.
    // Certificate and host name are always verified.
    std::string arquivo_ca;
    // Test seam: also allows plain http, and then sends no request to any address but the
    // loopback. The program never sets it.
    bool permitir_http_local = false;
};

// One HTTPS GET of the official results workbook, read into a table. Each call has its own
// connection state, so calls from several threads may run at once.
class FonteHttps : public FonteResultados {
public:
    explicit FonteHttps(OpcoesTransporte opcoes = {});
    // Throws ErroFonte with a Portuguese message on any failure, and on a stop request.
    TabelaHistorico buscar_historico(std::string_view id_jogo, std::stop_token parar) override;

private:
    OpcoesTransporte opcoes_;
};

} // namespace quinzola
