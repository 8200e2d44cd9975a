#pragma once

// One libcurl transfer, the main GET or the fetch of an intermediate certificate: its options,
// its callbacks, and what it ended with. Driven through a multi handle, so that a stop request
// ends it within ESPERA_MAXIMA_MS; no exception crosses libcurl.

#include "common/liberador.h"
#include "history/fonte_resultados.h"
#include "history/https/fonte_https.h"
#include "history/https/repeticao.h"
#include "mensagens.h"

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quinzola {

using Relogio = std::chrono::steady_clock;

// The longest libcurl waits between looks at the stop request, so a stop is heard well within
// the 100 ms a stage may take to hear one.
inline constexpr int ESPERA_MAXIMA_MS = 25;

struct Transferencia {
    CURL* easy = nullptr;
    std::stop_token parar;
    const std::function<void()>* ao_olhar_parada = nullptr;
    std::string corpo;
    std::size_t max_corpo = 0;
    // The main GET stops as soon as a 200 turns out to be a web page.
    bool recusar_pagina = false;
    bool so_local = false;

    CURLcode rc = CURLE_OK;
    long status = 0;
    std::string motivo;
    std::string tipo;
    // The body arrives compressed, so its announced length is not what it inflates to.
    bool codificada = false;
    curl_off_t retry_after = 0;
    long erro_so = 0;
    // The connection was made: through a proxy, the tunnel too (libcurl's connect time).
    bool conectou = false;
    // "10.0.0.1:3128" when the system named a proxy for this address; its answer to CONNECT.
    std::string proxy;
    long status_proxy = 0;
    // The proxy's address names a user and password, which libcurl sends it.
    bool credenciais_no_proxy = false;
    // The TLS library's verdict on the server's certificate (OpenSSL's X509_V_ERR_*).
    long verificacao = 0;
    // libcurl's resolver thread could not start: the system is out of memory or threads.
    bool sem_thread_de_nomes = false;
    bool grande_demais = false;
    bool nao_local = false;
    bool pagina = false;
    // Why the server's certificate was refused before the request went out.
    std::string certificado_recusado;
    // Set when one of our callbacks failed inside libcurl (no memory for the body), which then
    // ended the transfer: the message the player reads.
    std::string falha_no_retorno;
    // The transfer was ended by a stop request.
    bool parada = false;
    char erro[CURL_ERROR_SIZE] = {};

    // Ended by a stop request; a transfer that ended by itself reports its own outcome.
    bool cancelada() const;
};

// Once per process.
void iniciar_curl();

// The scheme is checked before any connection, so a refused address never reaches the network.
void conferir_url(const std::string& url, bool permitir_http);

// What is left until `prazo`, at least 1 ms (libcurl reads 0 as no limit).
long ms_restantes(Relogio::time_point prazo);

Posse<CURL, curl_easy_cleanup> nova_conexao();

// Sets one option; throws ErroFonte when libcurl refuses it.
template <typename T> void definir(CURL* easy, CURLoption opcao, T valor) {
    const CURLcode rc = curl_easy_setopt(easy, opcao, valor);
    if (rc != CURLE_OK) {
        throw ErroFonte(msg_curl(rc));
    }
}

// The system's proxy for `url`, asked so that a stop is heard at once (CargaParada).
std::optional<ProxyEscolhido> proxy_abandonavel(const std::string& url,
                                                const std::stop_token& parar);

// The proxy for this transfer: none given leaves libcurl to read the environment.
void usar_proxy(CURL* e, Transferencia& t, const std::optional<ProxyEscolhido>& proxy);

// Options every transfer shares: verification always on, the limits, the callbacks, the stop,
// and the proxy the system names for `url`.
void configurar(CURL* e, Transferencia& t, const OpcoesTransporte& o, const std::string& url,
                const char* protocolos, long maximo_ms);

// Runs the transfer to its end and notes what it ended with in `t`.
void executar(CURL* e, Transferencia& t);

} // namespace quinzola
