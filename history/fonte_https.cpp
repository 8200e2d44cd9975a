#include "fonte_https.h"

#include "leitor_xlsx.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace quinzola {

namespace {

constexpr const char* AGENTE = "Quinzola/1.0 (libcurl)";
constexpr const char* ACEITAR =
    "Accept: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet, "
    "application/octet-stream;q=0.9, */*;q=0.5";

const char* const MSG_CANCELADA = "carga cancelada";
const char* const MSG_CONECTAR = "não foi possível conectar ao servidor de resultados";
const char* const MSG_DNS = "o nome do servidor de resultados não foi encontrado";
const char* const MSG_TEMPO = "o servidor de resultados não respondeu a tempo";
const char* const MSG_CERTIFICADO = "o certificado do servidor de resultados não é confiável";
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

struct LiberaEasy {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct LiberaUrl {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct LiberaTexto {
    void operator()(char* t) const { curl_free(t); }
};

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

std::string msg_status(long status) {
    return "o servidor de resultados respondeu com o status " + std::to_string(status);
}

std::string msg_grande(std::size_t max_corpo) {
    return "a resposta do servidor de resultados é grande demais (mais de " +
           texto_tamanho(max_corpo) + ")";
}

// The scheme is checked before any connection, so a refused address never reaches the network.
void conferir_url(const std::string& url, bool permitir_http) {
    std::unique_ptr<CURLU, LiberaUrl> partes(curl_url());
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
    std::unique_ptr<char, LiberaTexto> esquema(bruto);
    const std::string_view e(esquema.get());
    if (e != "https" && !(permitir_http && e == "http")) {
        throw ErroFonte(MSG_URL_INSEGURA);
    }
}

bool endereco_local(std::string_view ip) {
    return ip.starts_with("127.") || ip == "::1" || ip.starts_with("::ffff:127.");
}

struct Transferencia {
    CURL* easy = nullptr;
    std::stop_token parar;
    std::string corpo;
    std::size_t max_corpo = 0;
    bool grande_demais = false;
    bool nao_local = false;
    bool so_local = false;
};

bool status_redirecionamento(long status) {
    return status >= 300 && status < 400;
}

std::size_t ao_receber(char* dados, std::size_t, std::size_t n, void* usuario) {
    auto* t = static_cast<Transferencia*>(usuario);
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        // A redirect's body is dropped; any other status ends the transfer, its body unwanted.
        return status_redirecionamento(status) ? n : 0;
    }
    if (n > t->max_corpo - t->corpo.size()) {
        t->grande_demais = true;
        return 0;
    }
    if (t->corpo.empty()) {
        curl_off_t anunciado = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
        if (anunciado > 0) {
            t->corpo.reserve(std::min(static_cast<std::size_t>(anunciado), t->max_corpo));
        }
    }
    t->corpo.append(dados, n);
    return n;
}

int ao_progredir(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // curl calls this at least once a second even on a silent connection, so a stop is seen soon.
    return static_cast<Transferencia*>(usuario)->parar.stop_requested() ? 1 : 0;
}

int ao_conectar(void* usuario, char* ip_remoto, char*, int, int) {
    auto* t = static_cast<Transferencia*>(usuario);
    if (t->so_local && !endereco_local(ip_remoto)) {
        t->nao_local = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

template <typename T> void definir(CURL* easy, CURLoption opcao, T valor) {
    const CURLcode rc = curl_easy_setopt(easy, opcao, valor);
    if (rc != CURLE_OK) {
        throw ErroFonte(std::string("não foi possível configurar a conexão (") +
                        curl_easy_strerror(rc) + ")");
    }
}

std::string com_detalhe(const char* mensagem, const char* detalhe) {
    if (detalhe == nullptr || *detalhe == '\0') {
        return mensagem;
    }
    std::string d(detalhe);
    while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) {
        d.pop_back();
    }
    return std::string(mensagem) + " (" + d + ")";
}

std::string mensagem_falha(CURLcode rc, const Transferencia& t, long status, const char* erro) {
    if (rc == CURLE_ABORTED_BY_CALLBACK && t.nao_local) {
        return MSG_NAO_LOCAL;
    }
    if (t.grande_demais || rc == CURLE_FILESIZE_EXCEEDED) {
        // A refused status may also carry a big body; the status says more.
        if (status != 0 && status != 200 && !status_redirecionamento(status)) {
            return msg_status(status);
        }
        return msg_grande(t.max_corpo);
    }
    if (rc == CURLE_TOO_MANY_REDIRECTS) {
        return MSG_REDIRECIONAMENTOS;
    }
    if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        // The first address was checked already, so only a redirect can get here.
        return MSG_REDIRECIONAMENTO_INSEGURO;
    }
    if (status != 0 && status != 200) {
        return msg_status(status);
    }
    const char* detalhe = (erro != nullptr && *erro != '\0') ? erro : curl_easy_strerror(rc);
    switch (rc) {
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

} // namespace

FonteHttps::FonteHttps(OpcoesTransporte opcoes) : opcoes_(std::move(opcoes)) {}

TabelaHistorico FonteHttps::buscar_historico(std::string_view id_jogo, std::stop_token parar) {
    // The address already names the game; asking this source for another one is a mistake.
    if (id_jogo != ID_JOGO) {
        throw ErroFonte("jogo desconhecido: " + std::string(id_jogo));
    }
    if (parar.stop_requested()) {
        throw ErroFonte(MSG_CANCELADA);
    }
    conferir_url(opcoes_.url, opcoes_.permitir_http_local);
    iniciar_curl();

    std::unique_ptr<CURL, LiberaEasy> easy(curl_easy_init());
    if (!easy) {
        throw ErroFonte("não foi possível iniciar a conexão");
    }
    std::unique_ptr<curl_slist, LiberaLista> cabecalhos(curl_slist_append(nullptr, ACEITAR));
    if (!cabecalhos) {
        throw ErroFonte("não foi possível iniciar a conexão");
    }

    Transferencia t;
    t.easy = easy.get();
    t.parar = parar;
    t.max_corpo = opcoes_.max_corpo;
    t.so_local = opcoes_.permitir_http_local;
    char erro[CURL_ERROR_SIZE] = {};
    const char* protocolos = opcoes_.permitir_http_local ? "http,https" : "https";

    CURL* e = easy.get();
    definir(e, CURLOPT_ERRORBUFFER, erro);
    definir(e, CURLOPT_URL, opcoes_.url.c_str());
    definir(e, CURLOPT_PROTOCOLS_STR, protocolos);
    definir(e, CURLOPT_REDIR_PROTOCOLS_STR, protocolos);
    definir(e, CURLOPT_FOLLOWLOCATION, 1L);
    definir(e, CURLOPT_MAXREDIRS, opcoes_.max_redirecionamentos);
    definir(e, CURLOPT_SSL_VERIFYPEER, 1L);
    definir(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!opcoes_.arquivo_ca.empty()) {
        definir(e, CURLOPT_CAINFO, opcoes_.arquivo_ca.c_str());
    } else {
#ifdef _WIN32
        // OpenSSL on Windows has no store of its own; use the system's.
        definir(e, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
    // Worker threads must not get signals from the resolver's time-outs.
    definir(e, CURLOPT_NOSIGNAL, 1L);
    definir(e, CURLOPT_CONNECTTIMEOUT, opcoes_.tempo_conexao_s);
    definir(e, CURLOPT_LOW_SPEED_LIMIT, opcoes_.velocidade_minima);
    definir(e, CURLOPT_LOW_SPEED_TIME, opcoes_.tempo_lento_s);
    definir(e, CURLOPT_TIMEOUT, opcoes_.tempo_total_s);
    definir(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(opcoes_.max_corpo));
    definir(e, CURLOPT_USERAGENT, AGENTE);
    definir(e, CURLOPT_HTTPHEADER, cabecalhos.get());
    definir(e, CURLOPT_ACCEPT_ENCODING, "");
    definir(e, CURLOPT_WRITEFUNCTION, &ao_receber);
    definir(e, CURLOPT_WRITEDATA, &t);
    definir(e, CURLOPT_NOPROGRESS, 0L);
    definir(e, CURLOPT_XFERINFOFUNCTION, &ao_progredir);
    definir(e, CURLOPT_XFERINFODATA, &t);
    definir(e, CURLOPT_PREREQFUNCTION, &ao_conectar);
    definir(e, CURLOPT_PREREQDATA, &t);

    const CURLcode rc = curl_easy_perform(e);
    // A transfer that ended by itself reports its own outcome; a finished download is not read
    // once nobody wants it.
    if ((rc == CURLE_ABORTED_BY_CALLBACK && !t.nao_local) ||
        (rc == CURLE_OK && parar.stop_requested())) {
        throw ErroFonte(MSG_CANCELADA);
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK) {
        throw ErroFonte(mensagem_falha(rc, t, status, erro));
    }
    if (status != 200) {
        throw ErroFonte(msg_status(status));
    }
    easy.reset();
    cabecalhos.reset();

    TabelaHistorico tabela = ler_planilha(t.corpo);
    rotular_por_concurso(tabela);
    return tabela;
}

} // namespace quinzola
