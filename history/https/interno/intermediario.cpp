#include "intermediario.h"

#include "diagnostico.h"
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
    if (!t.falha_no_retorno.empty() || t.nao_local || !t.certificado_recusado.empty()) {
        throw ErroFonte(mensagem_falha(t));
    }
    if (t.grande_demais || t.rc == CURLE_FILESIZE_EXCEEDED) {
        throw ErroFonte(msg_sem_intermediario(MotivoCadeia::GRANDE_DEMAIS,
                                              static_cast<long>(o.max_intermediario)));
    }
    if (t.rc == CURLE_OPERATION_TIMEDOUT) {
        throw ErroFonte(msg_sem_intermediario(MotivoCadeia::SEM_RESPOSTA));
    }
    if (resposta_recusada(t)) {
        throw ErroFonte(msg_sem_intermediario(MotivoCadeia::STATUS, t.status));
    }
    if (t.rc != CURLE_OK) {
        throw ErroFonte(msg_sem_intermediario(MotivoCadeia::FALHOU, t.rc));
    }
    try {
        cadeia.aceitar(t.corpo);
    } catch (const RecusaCadeia& r) {
        throw ErroFonte(msg_sem_intermediario(r.motivo, r.codigo));
    }
}

} // namespace quinzola
