#pragma once

// The fetch of a certificate chain's missing intermediate, from the address its certificate
// names.

#include "history/https/fonte_https.h"
#include "tls_sistema.h"
#include "transferencia.h"

#include <stop_token>
#include <string>

namespace quinzola {

// The missing intermediate from `endereco`, over http or https: small, soon, and itself verified
// before the chain may use it. Throws ErroFonte when it cannot be had, CargaParada on a stop.
void completar_cadeia(CadeiaIncompleta& cadeia, const std::string& endereco,
                      const OpcoesTransporte& o, std::stop_token parar, Relogio::time_point prazo);

} // namespace quinzola
