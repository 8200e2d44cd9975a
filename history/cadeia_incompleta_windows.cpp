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

} // namespace quinzola
