// The load's download: tries of one GET, the missing intermediate fetched once when the chain
// needs it, the waits the retry policy asks for, and the workbook read. The transfer itself is
// in interno/transferencia, the texts in interno/mensagens.

#include "history/https/fonte_https.h"

#include "common/espera.h"
#include "diagnostico.h"
#include "history/parada.h"
#include "history/xlsx/leitor_xlsx.h"
#include "intermediario.h"
#include "mensagens.h"
#include "pagina.h"
#include "tls_sistema.h"
#include "transferencia.h"

#include <algorithm>
#include <utility>

namespace quinzola {

namespace {

constexpr const char* ACEITAR =
    "Accept: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet, "
    "application/octet-stream;q=0.9, */*;q=0.5";
constexpr const char* IDIOMA = "Accept-Language: pt-BR,pt;q=0.9";
constexpr const char* ORIGEM = "Origin: https://loterias.caixa.gov.br";
constexpr const char* REFERENCIA = "https://loterias.caixa.gov.br/";

// One GET of the workbook, as a browser on the results portal sends it.
Transferencia obter_planilha(const OpcoesTransporte& o, std::stop_token parar,
                             Relogio::time_point prazo, CadeiaIncompleta* cadeia) {
    auto easy = nova_conexao();
    Posse<curl_slist, curl_slist_free_all> cabecalhos;
    for (const char* c : {ACEITAR, IDIOMA, ORIGEM}) {
        curl_slist* l = curl_slist_append(cabecalhos.get(), c);
        if (l == nullptr) {
            throw ErroFonte(mensagem(CausaFalha::SEM_MEMORIA));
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

TabelaHistorico ler_planilha(std::string corpo, std::stop_token parar) {
    try {
        return historico_da_planilha(std::move(corpo), Parada(std::move(parar)));
    } catch (const ErroFonte& e) {
        DetalhesFalha d;
        d.citacao = e.what();
        throw ErroFonte(mensagem(CausaFalha::PLANILHA_ILEGIVEL, d));
    }
}

TabelaHistorico buscar(const OpcoesTransporte& o, std::string_view id_jogo, std::stop_token parar) {
    // The address already names the game; asking this source for another one is a mistake.
    if (id_jogo != ID_JOGO) {
        DetalhesFalha d;
        d.citacao = std::string(id_jogo);
        throw ErroFonte(mensagem(CausaFalha::JOGO_DESCONHECIDO, d));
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
    // Every GET of the load, the one after a fetched intermediate too: a stop ends the load.
    const auto pedir = [&] {
        Transferencia t = obter_planilha(o, parar, prazo, completar);
        if (t.cancelada()) {
            throw CargaParada{};
        }
        return t;
    };

    for (int tentativa = 1;; ++tentativa) {
        Transferencia t = pedir();
        if (t.rc == CURLE_PEER_FAILED_VERIFICATION && completar != nullptr &&
            !buscou_intermediario) {
            const std::string endereco = cadeia.endereco_do_emissor();
            if (!endereco.empty()) {
                buscou_intermediario = true;
                completar_cadeia(cadeia, endereco, o, parar, prazo);
                t = pedir();
            }
        }

        if (t.rc == CURLE_OK && t.status == 200) {
            conferir_planilha(t.corpo, t.tipo, t.pagina);
            return ler_planilha(std::move(t.corpo), parar);
        }
        if (t.pagina) {
            throw ErroFonte(mensagem(CausaFalha::PAGINA));
        }
        const auto restante =
            std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now());
        const DecisaoRepeticao decisao =
            decidir_repeticao(desfecho_da_tentativa(t), tentativa, restante, o.repeticao);
        if (!decisao.repetir) {
            throw ErroFonte(mensagem_falha(t));
        }
        if (o.ao_esperar) {
            o.ao_esperar(decisao.espera);
        }
        if (!dormir_ou_parar(decisao.espera, parar)) {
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
