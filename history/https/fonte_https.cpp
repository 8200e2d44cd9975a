#include "history/https/fonte_https.h"

#include "common/liberador.h"
#include "common/texto.h"
#include "history/parada.h"
#include "history/xlsx/leitor_xlsx.h"
#include "tls_sistema.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace quinzola {

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The portal's own visitors: the service often refuses anything else.
constexpr const char* AGENTE = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                               "(KHTML, like Gecko) Chrome/143.0.0.0 Safari/537.36";
constexpr const char* ACEITAR =
    "Accept: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet, "
    "application/octet-stream;q=0.9, */*;q=0.5";
constexpr const char* IDIOMA = "Accept-Language: pt-BR,pt;q=0.9";
constexpr const char* ORIGEM = "Origin: https://loterias.caixa.gov.br";
constexpr const char* REFERENCIA = "https://loterias.caixa.gov.br/";

const char* const MSG_CONECTAR = "não foi possível conectar ao servidor de resultados";
const char* const MSG_DNS = "o nome do servidor de resultados não foi encontrado";
const char* const MSG_TEMPO = "o servidor de resultados não respondeu a tempo";
const char* const MSG_CERTIFICADO = "o certificado do servidor de resultados não é confiável";
const char* const MSG_SEM_INTERMEDIARIO = "o servidor não enviou o certificado intermediário";
const char* const MSG_TLS = "falha na conexão segura com o servidor de resultados";
const char* const MSG_REDIRECIONAMENTOS = "o servidor de resultados redirecionou vezes demais";
const char* const MSG_REDIRECIONAMENTO_INSEGURO =
    "o servidor de resultados redirecionou para um endereço que não é https";
const char* const MSG_URL_INSEGURA = "o endereço do servidor de resultados não é https";
const char* const MSG_URL_INVALIDA = "o endereço do servidor de resultados é inválido";
const char* const MSG_INCOMPLETA = "a conexão com o servidor de resultados caiu antes do fim da "
                                   "resposta";
const char* const MSG_NAO_LOCAL = "o modo de teste só aceita servidores locais";
const char* const MSG_FALHA = "falha ao baixar os resultados";
const char* const MSG_ACESSO_NEGADO =
    "o servidor de resultados recusou o acesso (status 403); ele costuma recusar conexões "
    "vindas de fora do Brasil";
const char* const MSG_PAGINA = "o servidor de resultados enviou uma página da web em vez da "
                               "planilha; ele pode estar em manutenção. Tente mais tarde";
const char* const MSG_VAZIA = "o servidor de resultados enviou uma resposta vazia em vez da "
                              "planilha";
const char* const MSG_NAO_PLANILHA = "o servidor de resultados enviou algo que não é uma planilha";
const char* const MSG_SEM_MEMORIA =
    "não há memória suficiente para receber a resposta do servidor de resultados";
const char* const MSG_FALHA_INTERNA =
    "falha interna ao receber a resposta do servidor de resultados";

// The longest libcurl waits between looks at the stop request; a stop also wakes it at once.
constexpr int ESPERA_MAXIMA_MS = 100;

// Server text quoted in a message is cut to this many characters.
constexpr std::size_t MAX_CITACAO = 60;
// Our own details (libcurl's error text, the reason a certificate was refused).
constexpr std::size_t MAX_DETALHE = 140;
// What is kept of a reason phrase as it arrives.
constexpr std::size_t MAX_MOTIVO_BRUTO = 4 * MAX_CITACAO;

void iniciar_curl() {
    // Once per process; a function-local static is initialised thread-safely.
    static const CURLcode estado = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (estado != CURLE_OK) {
        throw ErroFonte(std::string("não foi possível iniciar a biblioteca de rede (") +
                        curl_easy_strerror(estado) + ")");
    }
}

std::string texto_tamanho(std::size_t bytes) {
    constexpr std::size_t MB = 1024u * 1024u;
    constexpr std::size_t KB = 1024u;
    if (bytes >= MB && bytes % MB == 0) {
        return std::to_string(bytes / MB) + " MB";
    }
    if (bytes >= KB && bytes % KB == 0) {
        return std::to_string(bytes / KB) + " KB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string msg_grande(std::size_t max_corpo) {
    return "a resposta do servidor de resultados é grande demais (mais de " +
           texto_tamanho(max_corpo) + ")";
}

std::string msg_status(long status, std::string_view motivo) {
    if (status == 403) {
        return MSG_ACESSO_NEGADO;
    }
    if (status >= 500 && status <= 599) {
        return "o servidor de resultados está indisponível (status " + std::to_string(status) +
               "); tente mais tarde";
    }
    std::string m = "o servidor de resultados respondeu com o status " + std::to_string(status);
    const std::string citado = trecho(motivo, MAX_CITACAO);
    if (!citado.empty()) {
        m += " (\"" + citado + "\")";
    }
    return m;
}

std::string com_detalhe(const char* mensagem, std::string_view detalhe) {
    while (!detalhe.empty() && (detalhe.back() == '\n' || detalhe.back() == '\r')) {
        detalhe.remove_suffix(1);
    }
    if (detalhe.empty()) {
        return mensagem;
    }
    return std::string(mensagem) + " (" + trecho(detalhe, MAX_DETALHE) + ")";
}

std::string msg_sem_intermediario(std::string_view motivo) {
    return std::string(MSG_CERTIFICADO) + " (" + MSG_SEM_INTERMEDIARIO + ", e " +
           trecho(motivo, MAX_DETALHE) + ")";
}

// The scheme is checked before any connection, so a refused address never reaches the network.
void conferir_url(const std::string& url, bool permitir_http) {
    Posse<CURLU, curl_url_cleanup> partes(curl_url());
    if (!partes) {
        throw ErroFonte(MSG_URL_INVALIDA);
    }
    if (curl_url_set(partes.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        throw ErroFonte(MSG_URL_INVALIDA);
    }
    char* bruto = nullptr;
    if (curl_url_get(partes.get(), CURLUPART_SCHEME, &bruto, 0) != CURLUE_OK) {
        throw ErroFonte(MSG_URL_INVALIDA);
    }
    Posse<char, curl_free> esquema(bruto);
    const std::string_view e(esquema.get());
    if (e != "https" && !(permitir_http && e == "http")) {
        throw ErroFonte(MSG_URL_INSEGURA);
    }
}

bool endereco_local(std::string_view ip) {
    return ip.starts_with("127.") || ip == "::1" || ip.starts_with("::ffff:127.");
}

bool status_redirecionamento(long status) {
    return status >= 300 && status < 400;
}

bool tipo_pagina(std::string_view tipo) {
    std::string t(tipo.substr(0, 32));
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t.starts_with("text/html") || t.starts_with("application/xhtml");
}

bool parece_pagina(std::string_view corpo) {
    if (corpo.starts_with("\xEF\xBB\xBF")) {
        corpo.remove_prefix(3);
    }
    const std::size_t inicio = corpo.find_first_not_of(" \t\r\n");
    return inicio != std::string_view::npos && corpo[inicio] == '<';
}

// One transfer: the main GET or the fetch of an intermediate certificate.
struct Transferencia {
    CURL* easy = nullptr;
    std::stop_token parar;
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
    bool conectou = false;
    bool grande_demais = false;
    bool nao_local = false;
    bool pagina = false;
    // Why the server's certificate was refused before the request went out.
    std::string certificado_recusado;
    // Set when one of our callbacks failed inside libcurl (no memory for the body), which then
    // ended the transfer: the message the player reads.
    const char* falha_no_retorno = nullptr;
    // The transfer was ended by a stop request.
    bool parada = false;
    char erro[CURL_ERROR_SIZE] = {};

    bool cancelada() const {
        // A transfer that ended by itself reports its own outcome.
        return parada ||
               (rc == CURLE_ABORTED_BY_CALLBACK && !nao_local && certificado_recusado.empty() &&
                falha_no_retorno == nullptr) ||
               (rc == CURLE_OK && parar.stop_requested());
    }
};

// What a callback does with an exception: nothing may unwind through libcurl, so it is kept as
// a message and the callback makes libcurl end the transfer.
void guardar_falha(Transferencia& t) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        t.falha_no_retorno = MSG_SEM_MEMORIA;
    } catch (const std::length_error&) {
        t.falha_no_retorno = MSG_SEM_MEMORIA;
    } catch (...) {
        t.falha_no_retorno = MSG_FALHA_INTERNA;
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

std::size_t ao_receber(char* dados, std::size_t, std::size_t n, void* usuario) noexcept {
    auto* t = static_cast<Transferencia*>(usuario);
    try {
        return receber(dados, n, t);
    } catch (...) {
        guardar_falha(*t);
        // Any count other than n ends the transfer with CURLE_WRITE_ERROR.
        return 0;
    }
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

std::size_t ao_cabecalho(char* dados, std::size_t, std::size_t n, void* usuario) noexcept {
    auto* t = static_cast<Transferencia*>(usuario);
    try {
        return cabecalho(dados, n, t);
    } catch (...) {
        guardar_falha(*t);
        return 0;
    }
}

int ao_progredir(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    // Seen between the waits of the transfer's loop too, so the stop needs no data to arrive.
    return static_cast<Transferencia*>(usuario)->parar.stop_requested() ? 1 : 0;
}

int ao_conectar(void* usuario, char* ip_remoto, char*, int, int) noexcept {
    auto* t = static_cast<Transferencia*>(usuario);
    try {
        if (t->so_local && !endereco_local(ip_remoto)) {
            t->nao_local = true;
            return CURL_PREREQFUNC_ABORT;
        }
        t->certificado_recusado = conferir_certificado_do_servidor(t->easy);
        return t->certificado_recusado.empty() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    } catch (...) {
        guardar_falha(*t);
        return CURL_PREREQFUNC_ABORT;
    }
}

template <typename T> void definir(CURL* easy, CURLoption opcao, T valor) {
    const CURLcode rc = curl_easy_setopt(easy, opcao, valor);
    if (rc != CURLE_OK) {
        throw ErroFonte(std::string("não foi possível configurar a conexão (") +
                        curl_easy_strerror(rc) + ")");
    }
}

long ms_restantes(Relogio::time_point prazo) {
    const auto resta = std::chrono::duration_cast<milliseconds>(prazo - Relogio::now()).count();
    // curl reads 0 as "no limit".
    return static_cast<long>(std::max<long long>(1, resta));
}

// Options every transfer shares: verification always on, limits, the stop token.
void configurar(CURL* e, Transferencia& t, const OpcoesTransporte& o, const std::string& url,
                const char* protocolos, long maximo_ms) {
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
            static_cast<long>(CURLSSLOPT_NO_PARTIALCHAIN) |
                opcoes_tls_do_sistema(o.arquivo_ca.empty()));
    // Worker threads must not get signals from the resolver's time-outs.
    definir(e, CURLOPT_NOSIGNAL, 1L);
    definir(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(o.tempo_conexao_s * 1000L, maximo_ms));
    definir(e, CURLOPT_LOW_SPEED_LIMIT, o.velocidade_minima);
    definir(e, CURLOPT_LOW_SPEED_TIME, o.tempo_lento_s);
    definir(e, CURLOPT_TIMEOUT_MS, maximo_ms);
    definir(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.max_corpo));
    definir(e, CURLOPT_USERAGENT, AGENTE);
    definir(e, CURLOPT_WRITEFUNCTION, &ao_receber);
    definir(e, CURLOPT_WRITEDATA, &t);
    definir(e, CURLOPT_HEADERFUNCTION, &ao_cabecalho);
    definir(e, CURLOPT_HEADERDATA, &t);
    definir(e, CURLOPT_NOPROGRESS, 0L);
    definir(e, CURLOPT_XFERINFOFUNCTION, &ao_progredir);
    definir(e, CURLOPT_XFERINFODATA, &t);
    definir(e, CURLOPT_PREREQFUNCTION, &ao_conectar);
    definir(e, CURLOPT_PREREQDATA, &t);
}

// The transfer, driven through a multi handle so that no wait inside libcurl lasts longer than
// ESPERA_MAXIMA_MS, and a stop request wakes it at once.
CURLcode realizar(CURL* e, Transferencia& t) {
    Posse<CURLM, curl_multi_cleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
        throw ErroFonte("não foi possível iniciar a conexão");
    }
    struct Remover {
        CURLM* multi;
        CURL* easy;
        ~Remover() { curl_multi_remove_handle(multi, easy); }
    } remover{multi.get(), e};
    // Runs on the thread that asks the stop; gone before the handle is.
    const std::stop_callback acordar(t.parar, [m = multi.get()] { curl_multi_wakeup(m); });
    for (;;) {
        int ativas = 0;
        CURLMcode estado = curl_multi_perform(multi.get(), &ativas);
        int restantes = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &restantes)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
                return msg->data.result;
            }
        }
        if (t.parar.stop_requested()) {
            t.parada = true;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (estado == CURLM_OK) {
            estado = curl_multi_poll(multi.get(), nullptr, 0, ESPERA_MAXIMA_MS, nullptr);
        }
        if (estado != CURLM_OK) {
            throw ErroFonte(com_detalhe(MSG_FALHA, curl_multi_strerror(estado)));
        }
    }
}

void executar(CURL* e, Transferencia& t) {
    t.rc = realizar(e, t);
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &t.status);
    curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &t.erro_so);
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

// One GET of the workbook.
Transferencia obter_planilha(const OpcoesTransporte& o, std::stop_token parar,
                             Relogio::time_point prazo, CadeiaIncompleta* cadeia) {
    Posse<CURL, curl_easy_cleanup> easy(curl_easy_init());
    if (!easy) {
        throw ErroFonte("não foi possível iniciar a conexão");
    }
    Posse<curl_slist, curl_slist_free_all> cabecalhos;
    for (const char* c : {ACEITAR, IDIOMA, ORIGEM}) {
        curl_slist* l = curl_slist_append(cabecalhos.get(), c);
        if (l == nullptr) {
            throw ErroFonte("não foi possível iniciar a conexão");
        }
        cabecalhos.release();
        cabecalhos.reset(l);
    }

    Transferencia t;
    t.easy = easy.get();
    t.parar = parar;
    t.max_corpo = o.max_corpo;
    t.recusar_pagina = true;
    t.so_local = o.permitir_http_local;
    CURL* e = easy.get();
    configurar(e, t, o, o.url, o.permitir_http_local ? "http,https" : "https", ms_restantes(prazo));
    definir(e, CURLOPT_HTTPHEADER, cabecalhos.get());
    definir(e, CURLOPT_REFERER, REFERENCIA);
    definir(e, CURLOPT_ACCEPT_ENCODING, "");
    if (cadeia != nullptr) {
        cadeia->preparar(e);
    }
    executar(e, t);
    return t;
}

// The missing intermediate from the address the certificate names, over http or https: small,
// soon, and itself verified before the chain may use it. Throws when it cannot be had.
void completar_cadeia(CadeiaIncompleta& cadeia, const std::string& endereco,
                      const OpcoesTransporte& o, std::stop_token parar, Relogio::time_point prazo) {
    Posse<CURL, curl_easy_cleanup> easy(curl_easy_init());
    if (!easy) {
        throw ErroFonte("não foi possível iniciar a conexão");
    }
    Transferencia t;
    t.easy = easy.get();
    t.parar = parar;
    t.max_corpo = o.max_intermediario;
    t.so_local = o.permitir_http_local;
    const long maximo =
        std::min<long>(ms_restantes(prazo),
                       static_cast<long>(std::max<long long>(1, o.tempo_intermediario.count())));
    CURL* e = easy.get();
    configurar(e, t, o, endereco, "http,https", maximo);
    executar(e, t);
    if (t.cancelada()) {
        throw CargaParada{};
    }
    if (t.falha_no_retorno != nullptr) {
        throw ErroFonte(t.falha_no_retorno);
    }
    if (t.nao_local) {
        throw ErroFonte(MSG_NAO_LOCAL);
    }
    if (!t.certificado_recusado.empty()) {
        throw ErroFonte(msg_sem_intermediario(t.certificado_recusado));
    }
    if (t.grande_demais || t.rc == CURLE_FILESIZE_EXCEEDED) {
        throw ErroFonte(msg_sem_intermediario("o obtido é grande demais (mais de " +
                                              texto_tamanho(o.max_intermediario) + ")"));
    }
    if (t.rc == CURLE_OPERATION_TIMEDOUT) {
        throw ErroFonte(
            msg_sem_intermediario("o endereço indicado para obtê-lo não respondeu a tempo"));
    }
    if (t.status != 0 && t.status != 200) {
        throw ErroFonte(msg_sem_intermediario(
            "o endereço indicado para obtê-lo respondeu com o status " + std::to_string(t.status)));
    }
    if (t.rc != CURLE_OK) {
        throw ErroFonte(msg_sem_intermediario(
            "não foi possível obtê-lo (" +
            trecho(*t.erro != '\0' ? t.erro : curl_easy_strerror(t.rc), MAX_CITACAO) + ")"));
    }
    const std::string recusa = cadeia.aceitar(t.corpo);
    if (!recusa.empty()) {
        throw ErroFonte(msg_sem_intermediario(recusa));
    }
}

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

bool conexao_derrubada(long erro_so) {
#ifdef _WIN32
    // WSAECONNRESET
    return erro_so == 10054;
#else
    return erro_so == ECONNRESET;
#endif
}

// Whether another try may get what this one did not. Certificates, refusals, wrong content and
// the size cap stay as they are.
bool vale_repetir(const Transferencia& t) {
    if (t.nao_local || t.pagina || !t.certificado_recusado.empty() ||
        t.falha_no_retorno != nullptr) {
        return false;
    }
    // A flaky node's status counts, not the size of the error page it came with.
    if (t.status != 0 && t.status != 200 && !status_redirecionamento(t.status)) {
        return status_passageiro(t.status);
    }
    if (t.grande_demais || t.rc == CURLE_FILESIZE_EXCEEDED) {
        return false;
    }
    switch (t.rc) {
    case CURLE_COULDNT_CONNECT:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        return !t.conectou;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    // A reset as the secure connection begins, not a failure of TLS itself.
    case CURLE_SSL_CONNECT_ERROR:
        return conexao_derrubada(t.erro_so);
    default:
        return false;
    }
}

std::string mensagem_falha(const Transferencia& t) {
    if (t.falha_no_retorno != nullptr) {
        return t.falha_no_retorno;
    }
    if (t.nao_local) {
        return MSG_NAO_LOCAL;
    }
    if (!t.certificado_recusado.empty()) {
        return com_detalhe(MSG_CERTIFICADO, t.certificado_recusado);
    }
    if (t.grande_demais || t.rc == CURLE_FILESIZE_EXCEEDED) {
        // A refused status may also carry a big body; the status says more.
        if (t.status != 0 && t.status != 200 && !status_redirecionamento(t.status)) {
            return msg_status(t.status, t.motivo);
        }
        return msg_grande(t.max_corpo);
    }
    if (t.rc == CURLE_TOO_MANY_REDIRECTS) {
        return MSG_REDIRECIONAMENTOS;
    }
    if (t.rc == CURLE_UNSUPPORTED_PROTOCOL) {
        // The first address was checked already, so only a redirect can get here.
        return MSG_REDIRECIONAMENTO_INSEGURO;
    }
    if (t.status != 0 && t.status != 200) {
        return msg_status(t.status, t.motivo);
    }
    const std::string_view detalhe = *t.erro != '\0' ? t.erro : curl_easy_strerror(t.rc);
    switch (t.rc) {
    case CURLE_COULDNT_CONNECT:
        return com_detalhe(MSG_CONECTAR, detalhe);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return com_detalhe(MSG_DNS, detalhe);
    case CURLE_OPERATION_TIMEDOUT:
        return com_detalhe(MSG_TEMPO, detalhe);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
        return com_detalhe(MSG_CERTIFICADO, detalhe);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return com_detalhe(MSG_TLS, detalhe);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
        return com_detalhe(MSG_INCOMPLETA, detalhe);
    case CURLE_URL_MALFORMAT:
        return com_detalhe(MSG_URL_INVALIDA, detalhe);
    default:
        return com_detalhe(MSG_FALHA, detalhe);
    }
}

// A workbook is a zip; anything else is told apart here, before the reader sees it.
void conferir_planilha(const Transferencia& t) {
    if (t.pagina || tipo_pagina(t.tipo) || parece_pagina(t.corpo)) {
        throw ErroFonte(MSG_PAGINA);
    }
    if (t.corpo.empty()) {
        throw ErroFonte(MSG_VAZIA);
    }
    if (!t.corpo.starts_with(std::string_view("PK\x03\x04", 4))) {
        throw ErroFonte(MSG_NAO_PLANILHA);
    }
}

// False when a stop request ended the wait.
bool esperar(milliseconds tempo, std::stop_token parar) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock trava(m);
    cv.wait_for(trava, parar, tempo, [] { return false; });
    return !parar.stop_requested();
}

TabelaHistorico buscar(const OpcoesTransporte& o, std::string_view id_jogo, std::stop_token parar) {
    // The address already names the game; asking this source for another one is a mistake.
    if (id_jogo != ID_JOGO) {
        throw ErroFonte("jogo desconhecido: " + trecho(id_jogo, MAX_CITACAO));
    }
    if (parar.stop_requested()) {
        throw CargaParada{};
    }
    conferir_url(o.url, o.permitir_http_local);
    iniciar_curl();

    const Relogio::time_point prazo = Relogio::now() + std::chrono::seconds(o.tempo_total_s);
    CadeiaIncompleta cadeia(o.arquivo_ca);
    CadeiaIncompleta* completar = o.completar_cadeia ? &cadeia : nullptr;
    bool buscou_intermediario = false;
    const int tentativas = std::max(1, o.max_tentativas);

    for (int tentativa = 1;; ++tentativa) {
        Transferencia t = obter_planilha(o, parar, prazo, completar);
        if (t.cancelada()) {
            throw CargaParada{};
        }
        if (t.rc == CURLE_PEER_FAILED_VERIFICATION && completar != nullptr &&
            !buscou_intermediario) {
            const std::string endereco = cadeia.endereco_do_emissor();
            if (!endereco.empty()) {
                buscou_intermediario = true;
                completar_cadeia(cadeia, endereco, o, parar, prazo);
                t = obter_planilha(o, parar, prazo, completar);
                if (t.cancelada()) {
                    throw CargaParada{};
                }
            }
        }

        if (t.rc == CURLE_OK && t.status == 200) {
            conferir_planilha(t);
            return historico_da_planilha(std::move(t.corpo), Parada(parar));
        }
        if (t.pagina) {
            throw ErroFonte(MSG_PAGINA);
        }
        const std::string mensagem = mensagem_falha(t);
        if (!vale_repetir(t) || tentativa >= tentativas) {
            throw ErroFonte(mensagem);
        }
        milliseconds espera{0};
        if (!o.esperas.empty()) {
            espera = o.esperas[std::min<std::size_t>(static_cast<std::size_t>(tentativa - 1),
                                                     o.esperas.size() - 1)];
        }
        if (t.retry_after > 0) {
            // Asked to come back later than a load may wait: it will not be ready for this one.
            // Compared in seconds, so that no number a server sends can overflow.
            if (t.retry_after >
                std::chrono::duration_cast<std::chrono::seconds>(o.max_retry_after).count()) {
                throw ErroFonte(mensagem);
            }
            espera = std::max<milliseconds>(espera, std::chrono::seconds(t.retry_after));
        }
        if (Relogio::now() + espera >= prazo) {
            throw ErroFonte(mensagem);
        }
        if (o.ao_esperar) {
            o.ao_esperar(espera);
        }
        if (!esperar(espera, parar)) {
            throw CargaParada{};
        }
    }
}

} // namespace

FonteHttps::FonteHttps(OpcoesTransporte opcoes) : opcoes_(std::move(opcoes)) {}

TabelaHistorico FonteHttps::buscar_historico(std::string_view id_jogo, std::stop_token parar) {
    return buscar(opcoes_, id_jogo, std::move(parar));
}

} // namespace quinzola
