#include "cadeia_incompleta.h"

// Schannel builds the chain with the system's own intermediate fetching.

namespace quinzola {

struct CadeiaIncompleta::Estado {};

CadeiaIncompleta::CadeiaIncompleta(std::string) {}
CadeiaIncompleta::~CadeiaIncompleta() = default;

bool CadeiaIncompleta::preparar(CURL*) {
    return false;
}

std::string CadeiaIncompleta::endereco_do_emissor() const {
    return {};
}

std::string CadeiaIncompleta::aceitar(std::string_view) {
    return "o sistema não completa a cadeia de certificados deste modo";
}

bool CadeiaIncompleta::tem_intermediario() const {
    return false;
}

long opcoes_tls_do_sistema(bool loja_do_sistema) {
    // Schannel checks revocation by default and fails the load when no list or responder can be
    // reached (offline, behind a proxy); like browsers, a revoked certificate is still refused
    // but an unreachable list is not an error. Without a file of its own Schannel trusts the
    // system's store, the user's corporate roots included.
    (void)loja_do_sistema;
    return CURLSSLOPT_REVOKE_BEST_EFFORT;
}

} // namespace quinzola
