#include "diagnostico.h"

#include "mensagens.h"
#include "tls_sistema.h"
#include "transferencia.h"

#include <algorithm>
#include <optional>

namespace quinzola {

namespace {

// What a failed try ended with: the cause and what its message names.
struct Diagnostico {
    CausaFalha causa;
    DetalhesFalha detalhes;
};

Diagnostico com_codigo(CausaFalha causa, long n) {
    DetalhesFalha d;
    d.codigo = n;
    return {causa, d};
}

// The transfer never reached the server's answer: a proxy between failed first.
std::optional<Diagnostico> falha_do_proxy(const Transferencia& t) {
    if (t.proxy.empty()) {
        return std::nullopt;
    }
    std::optional<Diagnostico> r;
    if (t.status_proxy == 407) {
        // Credentials written in the address were sent: those were refused.
        r = com_codigo(t.credenciais_no_proxy ? CausaFalha::PROXY_SENHA_RECUSADA
                                              : CausaFalha::PROXY_PEDE_SENHA,
                       407);
    } else if (status_de_falha(t.status_proxy)) {
        r = com_codigo(CausaFalha::PROXY_RECUSOU, t.status_proxy);
    } else if (t.rc == CURLE_COULDNT_RESOLVE_PROXY) {
        r = com_codigo(CausaFalha::PROXY_NAO_ENCONTRADO, t.rc);
    } else if (t.rc == CURLE_COULDNT_CONNECT || (t.rc == CURLE_OPERATION_TIMEDOUT && !t.conectou)) {
        r = com_codigo(CausaFalha::PROXY_FORA_DO_AR, t.rc);
    }
    if (r) {
        r->detalhes.proxy = t.proxy;
    }
    return r;
}

// The answer's status refused the workbook.
std::optional<Diagnostico> falha_do_status(const Transferencia& t) {
    const bool recusado = status_de_falha(t.status);
    if (t.grande_demais || t.rc == CURLE_FILESIZE_EXCEEDED) {
        // A refused status may also carry a big body; the status says more.
        if (!recusado) {
            Diagnostico d{CausaFalha::GRANDE_DEMAIS, {}};
            d.detalhes.limite = texto_tamanho(t.max_corpo);
            return d;
        }
    } else if (t.rc == CURLE_TOO_MANY_REDIRECTS) {
        return com_codigo(CausaFalha::REDIRECIONAMENTOS, 0);
    } else if (t.rc == CURLE_UNSUPPORTED_PROTOCOL) {
        // The first address was checked already, so only a redirect can get here.
        return com_codigo(CausaFalha::REDIRECIONAMENTO_INSEGURO, 0);
    }
    if (!resposta_recusada(t)) {
        return std::nullopt;
    }
    if (t.status == 403) {
        return com_codigo(CausaFalha::ACESSO_NEGADO, t.status);
    }
    if (t.status == 404 || t.status == 410) {
        return com_codigo(CausaFalha::PLANILHA_NAO_ENCONTRADA, t.status);
    }
    if (t.status >= 500 && t.status <= 599) {
        return com_codigo(CausaFalha::INDISPONIVEL, t.status);
    }
    return com_codigo(CausaFalha::STATUS_RECUSADO, t.status);
}

// What libcurl's code says, once neither a proxy nor a status explains the failure.
CausaFalha causa_do_codigo(const Transferencia& t) {
    switch (t.rc) {
    case CURLE_OUT_OF_MEMORY:
        return CausaFalha::SEM_MEMORIA;
    case CURLE_COULDNT_CONNECT:
        return CausaFalha::SEM_CONEXAO;
    case CURLE_COULDNT_RESOLVE_HOST:
        // libcurl's resolver runs on a thread of its own, which may not start.
        return t.sem_thread_de_nomes ? CausaFalha::SEM_MEMORIA : CausaFalha::NOME_NAO_ENCONTRADO;
    case CURLE_OPERATION_TIMEDOUT:
        return CausaFalha::SEM_RESPOSTA;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ISSUER_ERROR:
        return CausaFalha::CERTIFICADO;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
        return sem_memoria_no_tls() ? CausaFalha::SEM_MEMORIA : CausaFalha::CERTIFICADOS_DO_SISTEMA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return CausaFalha::CONEXAO_SEGURA;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return CausaFalha::CONEXAO_CAIU;
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
        return CausaFalha::RESPOSTA_DANIFICADA;
    case CURLE_URL_MALFORMAT:
        return CausaFalha::URL_INVALIDA;
    default:
        return CausaFalha::FALHA;
    }
}

Diagnostico diagnosticar(const Transferencia& t) {
    if (auto d = falha_do_proxy(t)) {
        return *d;
    }
    if (auto d = falha_do_status(t)) {
        return *d;
    }
    if (relogio_recusado(t)) {
        Diagnostico d{CausaFalha::RELOGIO, {}};
        d.detalhes.agora = agora_local();
        return d;
    }
    return com_codigo(causa_do_codigo(t), t.rc);
}

} // namespace

bool resposta_recusada(const Transferencia& t) {
    return status_de_falha(t.status) || (t.rc == CURLE_OK && t.status >= 300 && t.status < 400);
}

std::string mensagem_falha(const Transferencia& t) {
    // The program's own refusals were worded when they happened.
    if (!t.falha_no_retorno.empty()) {
        return t.falha_no_retorno;
    }
    if (t.nao_local) {
        return mensagem(CausaFalha::SO_LOCAL);
    }
    if (!t.certificado_recusado.empty()) {
        return t.certificado_recusado;
    }
    const Diagnostico d = diagnosticar(t);
    return mensagem(d.causa, d.detalhes);
}

DesfechoTentativa desfecho_da_tentativa(const Transferencia& t) {
    DesfechoTentativa d;
    d.status = t.status;
    d.retry_after = std::chrono::seconds(std::max<curl_off_t>(0, t.retry_after));
    if (t.nao_local || t.pagina || !t.certificado_recusado.empty() || !t.falha_no_retorno.empty()) {
        d.falha = FalhaTransporte::RECUSA_PROPRIA;
        return d;
    }
    if (t.grande_demais || t.rc == CURLE_FILESIZE_EXCEEDED) {
        d.falha = FalhaTransporte::OUTRA;
        return d;
    }
    d.falha = falha_do_transporte(t.rc, t.erro_so, t.conectou);
    // A proxy that refused the tunnel gave the try's answer, as a server would: its status
    // decides, whatever libcurl's code says of the closed connection.
    if (status_de_falha(t.status_proxy)) {
        d.status = t.status_proxy;
    }
    return d;
}

} // namespace quinzola
