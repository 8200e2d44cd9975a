#include "transferencia.h"

#include "mensagens.h"
#include "pagina.h"
#include "tls_sistema.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>

namespace quinzola {

namespace {

// The portal's own visitors: the service often refuses anything else.
constexpr const char* AGENTE = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                               "(KHTML, like Gecko) Chrome/143.0.0.0 Safari/537.36";

// What is kept of a reason phrase as it arrives.
constexpr std::size_t MAX_MOTIVO_BRUTO = 4 * MAX_CITACAO;

bool endereco_local(std::string_view ip) {
    return ip.starts_with("127.") || ip == "::1" || ip.starts_with("::ffff:127.");
}

bool status_redirecionamento(long status) {
    return status >= 300 && status < 400;
}

// What a callback does with an exception: nothing may unwind through libcurl, so it is kept as
// a message and the callback makes libcurl end the transfer.
void guardar_falha(Transferencia& t) {
    CausaFalha causa = CausaFalha::FALHA_INTERNA;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        causa = CausaFalha::SEM_MEMORIA;
    } catch (const std::length_error&) {
        causa = CausaFalha::SEM_MEMORIA;
    } catch (...) {
    }
    try {
        t.falha_no_retorno = mensagem(causa);
    } catch (...) {
        // Not even the message fits: the transfer still ends, and its code speaks.
    }
}

std::size_t receber(char* dados, std::size_t n, Transferencia* t) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        // A redirect's body is dropped; any other status ends the transfer, its body unwanted.
        return status_redirecionamento(status) ? n : 0;
    }
    if (t->corpo.empty() && t->recusar_pagina) {
        const char* tipo = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_TYPE, &tipo);
        if ((tipo != nullptr && tipo_pagina(tipo)) || parece_pagina(std::string_view(dados, n))) {
            t->pagina = true;
            return 0;
        }
    }
    if (n > t->max_corpo - t->corpo.size()) {
        t->grande_demais = true;
        return 0;
    }
    if (t->corpo.empty()) {
        // Sized once, so the buffer never grows by copying, which holds the old and the new at
        // once. Without a length that counts what arrives (none, or that of a compressed body),
        // the cap is reserved: pages never written cost address space, not memory.
        std::size_t reserva = t->max_corpo;
        curl_off_t anunciado = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
        if (anunciado > 0 && !t->codificada) {
            reserva = std::min(static_cast<std::size_t>(anunciado), t->max_corpo);
        }
        t->corpo.reserve(reserva);
    }
    t->corpo.append(dados, n);
    return n;
}

std::size_t cabecalho(char* dados, std::size_t n, Transferencia* t) {
    const std::string_view linha(dados, n);
    // The status line of each answer, redirects included; the last one stays.
    if (linha.starts_with("HTTP/")) {
        t->codificada = false;
        t->motivo.clear();
        const std::size_t codigo = linha.find(' ');
        const std::size_t motivo =
            codigo == std::string_view::npos ? codigo : linha.find(' ', codigo + 1);
        if (motivo != std::string_view::npos) {
            std::string_view m = linha.substr(motivo + 1, MAX_MOTIVO_BRUTO);
            while (!m.empty() && (m.back() == '\n' || m.back() == '\r' || m.back() == ' ')) {
                m.remove_suffix(1);
            }
            t->motivo = m;
        }
    }
    constexpr std::string_view CODIFICACAO = "content-encoding:";
    if (linha.size() > CODIFICACAO.size() &&
        std::equal(CODIFICACAO.begin(), CODIFICACAO.end(), linha.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        std::string_view valor = linha.substr(CODIFICACAO.size());
        const std::size_t inicio = valor.find_first_not_of(" \t\r\n");
        const std::size_t fim = valor.find_last_not_of(" \t\r\n");
        valor = inicio == std::string_view::npos ? std::string_view()
                                                 : valor.substr(inicio, fim - inicio + 1);
        t->codificada = !valor.empty() && valor != "identity";
    }
    return n;
}

// libcurl's callback for the body (receber) or the headers (cabecalho): nothing unwinds through
// libcurl, and any count other than n ends the transfer with an error.
template <std::size_t (*ler)(char*, std::size_t, Transferencia*)>
std::size_t sem_excecao(char* dados, std::size_t, std::size_t n, void* usuario) noexcept {
    auto* t = static_cast<Transferencia*>(usuario);
    try {
        return ler(dados, n, t);
    } catch (...) {
        guardar_falha(*t);
        return 0;
    }
}

// A look at the stop request; the test seam is told of it first.
bool parada_pedida(const Transferencia& t) {
    if (t.ao_olhar_parada != nullptr && *t.ao_olhar_parada) {
        try {
            (*t.ao_olhar_parada)();
        } catch (...) {
            // A seam's own failure must not cross libcurl.
        }
    }
    return t.parar.stop_requested();
}

int ao_progredir(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    // Seen between the waits of the transfer's loop too, so the stop needs no data to arrive.
    return parada_pedida(*static_cast<Transferencia*>(usuario)) ? 1 : 0;
}

int ao_conectar(void* usuario, char* ip_remoto, char*, int, int) noexcept {
    auto* t = static_cast<Transferencia*>(usuario);
    try {
        if (t->so_local && !endereco_local(ip_remoto)) {
            t->nao_local = true;
            return CURL_PREREQFUNC_ABORT;
        }
        conferir_certificado_do_servidor(t->easy);
        return CURL_PREREQFUNC_OK;
    } catch (const ErroFonte& e) {
        t->certificado_recusado = e.what();
        return CURL_PREREQFUNC_ABORT;
    } catch (...) {
        guardar_falha(*t);
        return CURL_PREREQFUNC_ABORT;
    }
}

} // namespace

bool Transferencia::cancelada() const {
    return parada ||
           (rc == CURLE_ABORTED_BY_CALLBACK && !nao_local && certificado_recusado.empty() &&
            falha_no_retorno.empty()) ||
           (rc == CURLE_OK && parar.stop_requested());
}

void iniciar_curl() {
    // Once per process; a function-local static is initialised thread-safely.
    static const CURLcode estado = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (estado != CURLE_OK) {
        throw ErroFonte(msg_curl(estado));
    }
}

void conferir_url(const std::string& url, bool permitir_http) {
    Posse<CURLU, curl_url_cleanup> partes(curl_url());
    if (!partes) {
        throw ErroFonte(mensagem(CausaFalha::URL_INVALIDA));
    }
    if (curl_url_set(partes.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        throw ErroFonte(mensagem(CausaFalha::URL_INVALIDA));
    }
    char* bruto = nullptr;
    if (curl_url_get(partes.get(), CURLUPART_SCHEME, &bruto, 0) != CURLUE_OK) {
        throw ErroFonte(mensagem(CausaFalha::URL_INVALIDA));
    }
    Posse<char, curl_free> esquema(bruto);
    const std::string_view e(esquema.get());
    if (e != "https" && !(permitir_http && e == "http")) {
        throw ErroFonte(mensagem(CausaFalha::URL_INSEGURA));
    }
}

long ms_restantes(Relogio::time_point prazo) {
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
    return static_cast<long>(std::max<long long>(1, resta));
}

Posse<CURL, curl_easy_cleanup> nova_conexao() {
    Posse<CURL, curl_easy_cleanup> easy(curl_easy_init());
    if (!easy) {
        throw ErroFonte(mensagem(CausaFalha::SEM_MEMORIA));
    }
    return easy;
}

void configurar(CURL* e, Transferencia& t, const OpcoesTransporte& o, const std::string& url,
                const char* protocolos, long maximo_ms) {
    t.ao_olhar_parada = &o.ao_olhar_parada;
    definir(e, CURLOPT_ERRORBUFFER, t.erro);
    definir(e, CURLOPT_URL, url.c_str());
    definir(e, CURLOPT_PROTOCOLS_STR, protocolos);
    definir(e, CURLOPT_REDIR_PROTOCOLS_STR, protocolos);
    definir(e, CURLOPT_FOLLOWLOCATION, 1L);
    definir(e, CURLOPT_MAXREDIRS, o.max_redirecionamentos);
    definir(e, CURLOPT_SSL_VERIFYPEER, 1L);
    definir(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.arquivo_ca.empty()) {
        definir(e, CURLOPT_CAINFO, o.arquivo_ca.c_str());
    }
    // A certificate added to the store for building a chain must never end one.
    definir(e, CURLOPT_SSL_OPTIONS,
            static_cast<long>(CURLSSLOPT_NO_PARTIALCHAIN) | opcoes_tls_do_sistema());
    // Worker threads must not get signals from the resolver's time-outs.
    definir(e, CURLOPT_NOSIGNAL, 1L);
    definir(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(o.tempo_conexao_s * 1000L, maximo_ms));
    definir(e, CURLOPT_LOW_SPEED_LIMIT, o.velocidade_minima);
    definir(e, CURLOPT_LOW_SPEED_TIME, o.tempo_lento_s);
    definir(e, CURLOPT_TIMEOUT_MS, maximo_ms);
    definir(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.max_corpo));
    definir(e, CURLOPT_USERAGENT, AGENTE);
    definir(e, CURLOPT_WRITEFUNCTION, &sem_excecao<receber>);
    definir(e, CURLOPT_WRITEDATA, &t);
    definir(e, CURLOPT_HEADERFUNCTION, &sem_excecao<cabecalho>);
    definir(e, CURLOPT_HEADERDATA, &t);
    definir(e, CURLOPT_NOPROGRESS, 0L);
    definir(e, CURLOPT_XFERINFOFUNCTION, &ao_progredir);
    definir(e, CURLOPT_XFERINFODATA, &t);
    definir(e, CURLOPT_PREREQFUNCTION, &ao_conectar);
    definir(e, CURLOPT_PREREQDATA, &t);
    // A stop while a name is being looked up leaves the resolver's thread to finish alone,
    // instead of waiting the seconds a silent name server takes.
    definir(e, CURLOPT_QUICK_EXIT, 1L);
    usar_proxy(e, t, o.proxy ? o.proxy(url) : proxy_abandonavel(url, t.parar));
}

namespace {

// The transfer, driven through a multi handle so that no wait inside libcurl lasts longer than
// ESPERA_MAXIMA_MS, after which the stop request is looked at (no std::stop_callback wakes it: see
// common/espera.h).
CURLcode realizar(CURL* e, Transferencia& t) {
    Posse<CURLM, curl_multi_cleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
        throw ErroFonte(mensagem(CausaFalha::SEM_MEMORIA));
    }
    struct Remover {
        CURLM* multi;
        CURL* easy;
        ~Remover() { curl_multi_remove_handle(multi, easy); }
    } remover{multi.get(), e};
    for (;;) {
        int ativas = 0;
        CURLMcode estado = curl_multi_perform(multi.get(), &ativas);
        int restantes = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &restantes)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
                return msg->data.result;
            }
        }
        if (parada_pedida(t)) {
            t.parada = true;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (estado == CURLM_OK) {
            estado = curl_multi_poll(multi.get(), nullptr, 0, ESPERA_MAXIMA_MS, nullptr);
        }
        if (estado != CURLM_OK) {
            throw ErroFonte(mensagem(estado == CURLM_OUT_OF_MEMORY ? CausaFalha::SEM_MEMORIA
                                                                   : CausaFalha::FALHA_INTERNA,
                                     static_cast<long>(estado)));
        }
    }
}

} // namespace

void executar(CURL* e, Transferencia& t) {
    t.rc = realizar(e, t);
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &t.status);
    curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &t.status_proxy);
    curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &t.erro_so);
    curl_easy_getinfo(e, CURLINFO_SSL_VERIFYRESULT, &t.verificacao);
    // libcurl's only word for a resolver thread that could not start.
    t.sem_thread_de_nomes =
        t.rc == CURLE_COULDNT_RESOLVE_HOST &&
        std::string_view(t.erro).find("thread failed to start") != std::string_view::npos;
    curl_off_t conexao = 0;
    curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &conexao);
    t.conectou = conexao > 0;
    curl_off_t depois = 0;
    if (curl_easy_getinfo(e, CURLINFO_RETRY_AFTER, &depois) == CURLE_OK) {
        t.retry_after = depois;
    }
    const char* tipo = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &tipo) == CURLE_OK && tipo != nullptr) {
        t.tipo = std::string(tipo).substr(0, 100);
    }
}

} // namespace quinzola
