#pragma once

// When a failed try of the download is made again, and after how long: a plain function of what
// the try ended with and of the time the load has left, so that it is tested without a server.

#include <chrono>
#include <vector>

namespace quinzola {

struct PoliticaRepeticao {
    // Tries in all. Only answers that a second request may mend are tried again: a flaky node's
    // 404, 408, 429, 500, 502, 503 or 504, a connection refused, timed out, reset or cut short.
    int max_tentativas = 3;
    // The waits before the second and later tries; the last one repeats.
    std::vector<std::chrono::milliseconds> esperas = {std::chrono::seconds(1),
                                                      std::chrono::seconds(3)};
    // A Retry-After up to this is honoured; a longer one ends the load at once.
    std::chrono::milliseconds max_retry_after = std::chrono::seconds(10);
};

// How a try failed beneath HTTP, as far as another try could mend it.
enum class FalhaTransporte {
    // The transfer ended by itself: the status says the rest.
    NENHUMA,
    // Nothing took the connection.
    CONEXAO_RECUSADA,
    // The connection was not made in time.
    CONEXAO_SEM_RESPOSTA,
    // The connection broke before the answer's end: a reset, or a close before the end.
    CONEXAO_DERRUBADA,
    // Any other failure of the transfer (time out in the middle of an answer, the size cap, TLS):
    // a refused status that came with it still decides.
    OUTRA,
    // The program refused what it got (a certificate, a web page, an address outside the test
    // mode's reach) or could not hold it: never tried again, whatever the status.
    RECUSA_PROPRIA,
};

// What one try ended with.
struct DesfechoTentativa {
    // The last answer's HTTP status; 0 when none came.
    long status = 0;
    FalhaTransporte falha = FalhaTransporte::NENHUMA;
    // The answer's Retry-After in seconds, either form; 0 when absent, past or unreadable.
    std::chrono::seconds retry_after{0};
};

struct DecisaoRepeticao {
    bool repetir = false;
    // Before the next try, when there is one.
    std::chrono::milliseconds espera{0};
};

// How a transfer that libcurl ended with `codigo` (a CURLcode) failed beneath HTTP: `erro_so` is
// the system's error behind it (CURLINFO_OS_ERRNO), `conectou` whether the connection was made.
FalhaTransporte falha_do_transporte(int codigo, long erro_so, bool conectou);

// A status that refuses the request: neither none, nor 200, nor a redirect. A redirect is no
// refusal: followed, it leaves its status behind when the next step fails, and that step's
// failure is what counts. Only where a transfer is read into its cause is a redirect that ended
// it, with nowhere to go, taken as refused (resposta_recusada, interno/diagnostico.h).
bool status_de_falha(long status);

// After the failed try number `tentativa` (the first is 1), with `tempo_restante` left of the
// whole load: whether to try again, and after which wait. The wait is the policy's own for that
// try, or the Retry-After when longer; a wait that would not end before the load's time is up is
// not begun.
DecisaoRepeticao decidir_repeticao(const DesfechoTentativa& desfecho, int tentativa,
                                   std::chrono::milliseconds tempo_restante,
                                   const PoliticaRepeticao& politica);

} // namespace quinzola
