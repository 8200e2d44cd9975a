#include "intermediario.h"

#include "common/texto.h"
#include "history/parada.h"
#include "mensagens.h"

#include <algorithm>

namespace quinzola {

void completar_cadeia(CadeiaIncompleta& cadeia, const std::string& endereco,
                      const OpcoesTransporte& o, std::stop_token parar, Relogio::time_point prazo) {
    auto easy = nova_conexao();
    Transferencia t;
    t.easy = easy.get();
    t.parar = parar;
    t.max_corpo = o.max_intermediario;
    t.so_local = o.permitir_http_local;
    const long maximo =
        std::min<long>(ms_restantes(prazo),
                       static_cast<long>(std::max<long long>(1, o.tempo_intermediario.count())));
    configurar(easy.get(), t, o, endereco, "http,https", maximo);
    executar(easy.get(), t);
    if (t.cancelada()) {
        throw CargaParada{};
    }
    if (!t.falha_no_retorno.empty()) {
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
    try {
        cadeia.aceitar(t.corpo);
    } catch (const ErroFonte& e) {
        throw ErroFonte(msg_sem_intermediario(e.what()));
    }
}

} // namespace quinzola
