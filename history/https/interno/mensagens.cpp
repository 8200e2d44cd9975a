#include "mensagens.h"

#include "common/texto.h"
#include "transferencia.h"

namespace quinzola {

namespace {

constexpr std::string_view MSG_CONECTAR = "não foi possível conectar ao servidor de resultados";
constexpr std::string_view MSG_DNS = "o nome do servidor de resultados não foi encontrado";
constexpr std::string_view MSG_TEMPO = "o servidor de resultados não respondeu a tempo";
constexpr std::string_view MSG_SEM_INTERMEDIARIO =
    "o servidor não enviou o certificado intermediário";
constexpr std::string_view MSG_TLS = "falha na conexão segura com o servidor de resultados";
constexpr std::string_view MSG_REDIRECIONAMENTOS =
    "o servidor de resultados redirecionou vezes demais";
constexpr std::string_view MSG_REDIRECIONAMENTO_INSEGURO =
    "o servidor de resultados redirecionou para um endereço que não é https";
constexpr std::string_view MSG_INCOMPLETA =
    "a conexão com o servidor de resultados caiu antes do fim da resposta";
constexpr std::string_view MSG_ACESSO_NEGADO =
    "o servidor de resultados recusou o acesso (status 403); ele costuma recusar conexões "
    "vindas de fora do Brasil";

std::string msg_grande(std::size_t max_corpo) {
    return "a resposta do servidor de resultados é grande demais (mais de " +
           texto_tamanho(max_corpo) + ")";
}

} // namespace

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

std::string com_detalhe(std::string_view mensagem, std::string_view detalhe) {
    while (!detalhe.empty() && (detalhe.back() == '\n' || detalhe.back() == '\r')) {
        detalhe.remove_suffix(1);
    }
    if (detalhe.empty()) {
        return std::string(mensagem);
    }
    return std::string(mensagem) + " (" + trecho(detalhe, MAX_DETALHE) + ")";
}

std::string msg_status(long status, std::string_view motivo) {
    if (status == 403) {
        return std::string(MSG_ACESSO_NEGADO);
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

std::string msg_sem_intermediario(std::string_view motivo) {
    return std::string(MSG_CERTIFICADO) + " (" + std::string(MSG_SEM_INTERMEDIARIO) + ", e " +
           trecho(motivo, MAX_DETALHE) + ")";
}

std::string mensagem_falha(const Transferencia& t) {
    if (!t.falha_no_retorno.empty()) {
        return std::string(t.falha_no_retorno);
    }
    if (t.nao_local) {
        return std::string(MSG_NAO_LOCAL);
    }
    if (!t.certificado_recusado.empty()) {
        return com_detalhe(MSG_CERTIFICADO, t.certificado_recusado);
    }
    const bool status_recusado =
        t.status != 0 && t.status != 200 && !(t.status >= 300 && t.status < 400);
    if (t.grande_demais || t.rc == CURLE_FILESIZE_EXCEEDED) {
        // A refused status may also carry a big body; the status says more.
        return status_recusado ? msg_status(t.status, t.motivo) : msg_grande(t.max_corpo);
    }
    if (t.rc == CURLE_TOO_MANY_REDIRECTS) {
        return std::string(MSG_REDIRECIONAMENTOS);
    }
    if (t.rc == CURLE_UNSUPPORTED_PROTOCOL) {
        // The first address was checked already, so only a redirect can get here.
        return std::string(MSG_REDIRECIONAMENTO_INSEGURO);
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

} // namespace quinzola
