#pragma once

// Every text the HTTPS source may end a load with, in one place: why the load failed, in the
// player's words, and what the player can do about it, as one sentence ending with a full stop.
// A library's own text never follows; a number the player can quote (libcurl's code, the HTTP
// status) may, as "(código N)".

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola {

// Why a load failed, as the player is told.
enum class CausaFalha {
    // The network.
    NOME_NAO_ENCONTRADO,
    SEM_CONEXAO,
    SEM_RESPOSTA,
    CONEXAO_CAIU,
    RESPOSTA_DANIFICADA,
    // The secure connection.
    CONEXAO_SEGURA,
    CERTIFICADO,
    RELOGIO,
    SEM_INTERMEDIARIO,
    CERTIFICADOS_DO_SISTEMA,
    // The proxy the system names.
    PROXY_NAO_ENCONTRADO,
    PROXY_FORA_DO_AR,
    PROXY_PEDE_SENHA,
    // The proxy refused the user and password written in its address.
    PROXY_SENHA_RECUSADA,
    PROXY_RECUSOU,
    // The service's answer.
    ACESSO_NEGADO,
    PLANILHA_NAO_ENCONTRADA,
    INDISPONIVEL,
    STATUS_RECUSADO,
    PAGINA,
    VAZIA,
    NAO_PLANILHA,
    // The workbook came but could not be read; `citacao` is the reader's own message.
    PLANILHA_ILEGIVEL,
    GRANDE_DEMAIS,
    REDIRECIONAMENTOS,
    REDIRECIONAMENTO_INSEGURO,
    // The program's own set-up.
    URL_INSEGURA,
    URL_INVALIDA,
    SO_LOCAL,
    JOGO_DESCONHECIDO,
    SEM_MEMORIA,
    FALHA_INTERNA,
    // Anything else libcurl ends with.
    FALHA,
};

// What a message may name beside its cause; each cause reads only its own fields.
struct DetalhesFalha {
    // libcurl's code, or the HTTP status for the statuses; 0 for none.
    long codigo = 0;
    // "10.0.0.1:3128", for the proxy's causes.
    std::string proxy;
    // The computer's clock as the player reads it ("16/12/2009 10:41"), for RELOGIO.
    std::string agora;
    // A size limit ("50 MB"), for GRANDE_DEMAIS.
    std::string limite;
    // A game's name, for JOGO_DESCONHECIDO; a reason this library wrote, for SEM_INTERMEDIARIO;
    // the workbook reader's message, for PLANILHA_ILEGIVEL.
    std::string citacao;
};

// The player's message for `causa`, at most MAX_MENSAGEM characters.
std::string mensagem(CausaFalha causa, const DetalhesFalha& detalhes = {});
// The same, naming only a code.
std::string mensagem(CausaFalha causa, long codigo);

} // namespace quinzola
