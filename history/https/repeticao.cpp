#include "history/https/repeticao.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace quinzola {

namespace {

using std::chrono::milliseconds;

// A flaky node's answers; the others stay as they are.
bool status_passageiro(long status) {
    switch (status) {
    case 404:
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
        return true;
    default:
        return false;
    }
}

bool vale_repetir(const DesfechoTentativa& desfecho) {
    if (desfecho.falha == FalhaTransporte::RECUSA_PROPRIA) {
        return false;
    }
    // A flaky node's status counts, not the size of the error page it came with.
    if (status_de_falha(desfecho.status)) {
        return status_passageiro(desfecho.status);
    }
    switch (desfecho.falha) {
    case FalhaTransporte::CONEXAO_RECUSADA:
    case FalhaTransporte::CONEXAO_SEM_RESPOSTA:
    case FalhaTransporte::CONEXAO_DERRUBADA:
        return true;
    default:
        return false;
    }
}

// How the system names a connection the other end dropped as the secure connection began. The
// reset is often seen last as the client's alert is sent into the dead connection, which gives
// EPIPE rather than ECONNRESET; on Windows, WSAECONNABORTED, or WSAESHUTDOWN where Wine maps EPIPE.
bool conexao_derrubada(long erro_so) {
#ifdef _WIN32
    // WSAECONNRESET, WSAECONNABORTED, WSAESHUTDOWN
    return erro_so == 10054 || erro_so == 10053 || erro_so == 10058;
#else
    return erro_so == ECONNRESET || erro_so == EPIPE || erro_so == ECONNABORTED;
#endif
}

} // namespace

bool status_de_falha(long status) {
    return status != 0 && status != 200 && !(status >= 300 && status < 400);
}

FalhaTransporte falha_do_transporte(int codigo, long erro_so, bool conectou) {
    switch (codigo) {
    case CURLE_OK:
        return FalhaTransporte::NENHUMA;
    case CURLE_COULDNT_CONNECT:
        return FalhaTransporte::CONEXAO_RECUSADA;
    case CURLE_OPERATION_TIMEDOUT:
        return conectou ? FalhaTransporte::OUTRA : FalhaTransporte::CONEXAO_SEM_RESPOSTA;
    // The connection broke before the answer's end, in whatever form the break reached libcurl:
    // a close before the announced length (through a proxy's tunnel, a server's reset arrives so),
    // a close without a byte, a reset or an unexpected end of the secure connection while
    // receiving, a reset while the request was going out.
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return FalhaTransporte::CONEXAO_DERRUBADA;
    // A reset as the secure connection begins, not a failure of TLS itself.
    case CURLE_SSL_CONNECT_ERROR:
        return conexao_derrubada(erro_so) ? FalhaTransporte::CONEXAO_DERRUBADA
                                          : FalhaTransporte::OUTRA;
    default:
        return FalhaTransporte::OUTRA;
    }
}

DecisaoRepeticao decidir_repeticao(const DesfechoTentativa& desfecho, int tentativa,
                                   milliseconds tempo_restante, const PoliticaRepeticao& politica) {
    if (!vale_repetir(desfecho) || tentativa >= std::max(1, politica.max_tentativas)) {
        return {};
    }
    milliseconds espera{0};
    if (!politica.esperas.empty()) {
        const auto i = static_cast<std::size_t>(std::max(1, tentativa) - 1);
        espera = politica.esperas[std::min(i, politica.esperas.size() - 1)];
    }
    if (desfecho.retry_after.count() > 0) {
        // Asked to come back later than a load may wait: it will not be ready for this one.
        // Compared in seconds, so that no number a server sends can overflow.
        if (desfecho.retry_after >
            std::chrono::duration_cast<std::chrono::seconds>(politica.max_retry_after)) {
            return {};
        }
        espera = std::max<milliseconds>(espera, desfecho.retry_after);
    }
    if (espera >= tempo_restante) {
        return {};
    }
    return {true, espera};
}

} // namespace quinzola
