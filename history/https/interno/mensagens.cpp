#include "mensagens.h"

#include "common/texto.h"
#include "history/carga.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace quinzola {

namespace {

// What the player can do, said once for the causes that share it.
constexpr std::string_view CONFIRA_A_INTERNET =
    "; verifique se a internet está funcionando e tente de novo";
constexpr std::string_view TENTE_MAIS_TARDE = "; tente mais tarde";
constexpr std::string_view CONFIRA_O_PROXY =
    "; confira as configurações de proxy do sistema ou fale com o responsável pela rede";
constexpr std::string_view OUTRA_CONEXAO =
    "; fale com o responsável pela rede ou use outra conexão";
constexpr std::string_view REINSTALE = "; reinstale o Quinzola";
// Every message is a sentence: it ends with a full stop, after the code if there is one.
constexpr std::string_view PONTO = ".";

std::string codigo(long n) {
    if (n == 0) {
        return {};
    }
    char texto[32];
    if (n > 0 && n < 100000) {
        std::snprintf(texto, sizeof texto, " (código %ld)", n);
    } else {
        // A Windows status, as Windows writes it.
        std::snprintf(texto, sizeof texto, " (código 0x%08lx)",
                      static_cast<unsigned long>(n) & 0xffffffffUL);
    }
    return texto;
}

std::string status(long n) {
    return " (status " + std::to_string(n) + ")";
}

std::string proxy(const DetalhesFalha& d) {
    // An address of credentials alone ("http://u:p@") leaves no name to show.
    if (d.proxy.empty()) {
        return "o proxy";
    }
    return "o proxy " + trecho(d.proxy, MAX_CITACAO);
}

// The network, the secure connection and its certificates.
std::optional<std::string> texto_da_conexao(CausaFalha causa, const DetalhesFalha& d) {
    using std::string;
    const string servidor = "o servidor de resultados";
    const string fim = codigo(d.codigo) + string(PONTO);
    switch (causa) {
    case CausaFalha::NOME_NAO_ENCONTRADO:
        return servidor + " não foi encontrado na rede" + string(CONFIRA_A_INTERNET) + fim;
    case CausaFalha::SEM_CONEXAO:
        return "não foi possível conectar ao servidor de resultados" + string(CONFIRA_A_INTERNET) +
               fim;
    case CausaFalha::SEM_RESPOSTA:
        return servidor + " não respondeu a tempo" + string(CONFIRA_A_INTERNET) + fim;
    case CausaFalha::CONEXAO_CAIU:
        return "a conexão com o servidor de resultados caiu antes de a resposta chegar por "
               "completo" +
               string(CONFIRA_A_INTERNET) + fim;
    case CausaFalha::RESPOSTA_DANIFICADA:
        return servidor + " enviou uma resposta danificada" + string(TENTE_MAIS_TARDE) + fim;
    case CausaFalha::CONEXAO_SEGURA:
        return "não foi possível estabelecer uma conexão segura com o servidor de resultados; "
               "tente de novo e, se o problema continuar, fale com o responsável pela rede" +
               fim;
    case CausaFalha::CERTIFICADO:
        return "o certificado de segurança do servidor de resultados não é confiável, e a carga "
               "foi interrompida para proteger você; use outra conexão ou fale com o responsável "
               "pela rede" +
               fim;
    case CausaFalha::RELOGIO:
        return "a data ou a hora deste computador parece errada (ele marca " + d.agora +
               "); acerte o relógio e tente de novo.";
    case CausaFalha::SEM_INTERMEDIARIO:
        return servidor + " enviou um certificado de segurança incompleto, e " +
               trecho(d.citacao, 2 * MAX_CITACAO) + string(TENTE_MAIS_TARDE) + string(PONTO);
    case CausaFalha::CERTIFICADOS_DO_SISTEMA:
        return "os certificados de segurança deste computador não puderam ser lidos; atualize o "
               "sistema e tente de novo" +
               fim;
    default:
        return std::nullopt;
    }
}

// The proxy the system chose.
std::optional<std::string> texto_do_proxy(CausaFalha causa, const DetalhesFalha& d) {
    using std::string;
    switch (causa) {
    case CausaFalha::PROXY_NAO_ENCONTRADO:
        return proxy(d) + " não foi encontrado" + string(CONFIRA_O_PROXY) + codigo(d.codigo) +
               string(PONTO);
    case CausaFalha::PROXY_FORA_DO_AR:
        return proxy(d) + " não atendeu" + string(CONFIRA_O_PROXY) + codigo(d.codigo) +
               string(PONTO);
    case CausaFalha::PROXY_PEDE_SENHA:
        return proxy(d) + " pediu usuário e senha, que o Quinzola não sabe informar; peça ajuda ao "
                          "responsável pela rede ou use outra conexão.";
    case CausaFalha::PROXY_SENHA_RECUSADA:
        return proxy(d) + " recusou o usuário e a senha que estão no endereço dele; confira-os nas "
                          "configurações de proxy do sistema.";
    case CausaFalha::PROXY_RECUSOU:
        return proxy(d) + " recusou a conexão com o servidor de resultados" + status(d.codigo) +
               string(OUTRA_CONEXAO) + string(PONTO);
    default:
        return std::nullopt;
    }
}

// What the service answered.
std::optional<std::string> texto_da_resposta(CausaFalha causa, const DetalhesFalha& d) {
    using std::string;
    const string servidor = "o servidor de resultados";
    const string mais_tarde = string(TENTE_MAIS_TARDE) + string(PONTO);
    switch (causa) {
    case CausaFalha::ACESSO_NEGADO:
        return servidor + " recusou o acesso" + status(403) +
               ". Ele costuma bloquear conexões de fora do Brasil: use uma conexão no Brasil ou "
               "tente mais tarde.";
    case CausaFalha::PLANILHA_NAO_ENCONTRADA:
        return "a planilha de resultados não foi encontrada no servidor" + status(d.codigo) +
               mais_tarde;
    case CausaFalha::INDISPONIVEL:
        return servidor + " está indisponível" + status(d.codigo) + mais_tarde;
    case CausaFalha::STATUS_RECUSADO:
        return servidor + " respondeu com um erro" + status(d.codigo) + mais_tarde;
    case CausaFalha::PAGINA:
        return servidor +
               " enviou uma página da web em vez da planilha, talvez por estar em "
               "manutenção" +
               mais_tarde;
    case CausaFalha::VAZIA:
        return servidor + " enviou uma resposta vazia em vez da planilha" + mais_tarde;
    case CausaFalha::NAO_PLANILHA:
        return servidor + " enviou algo que não é uma planilha" + mais_tarde;
    case CausaFalha::PLANILHA_ILEGIVEL:
        // The reader's message says what is wrong with the workbook; the service sent it, so a
        // later load may get a sound one.
        return trecho(d.citacao, MAX_MENSAGEM - mais_tarde.size()) + mais_tarde;
    case CausaFalha::GRANDE_DEMAIS:
        return "a resposta do servidor de resultados é grande demais (mais de " + d.limite + ")" +
               mais_tarde;
    case CausaFalha::REDIRECIONAMENTOS:
        return servidor + " redirecionou o pedido vezes demais" + mais_tarde;
    case CausaFalha::REDIRECIONAMENTO_INSEGURO:
        return servidor + " redirecionou o pedido para um endereço que não é seguro (não é https)" +
               mais_tarde;
    default:
        return std::nullopt;
    }
}

// The program's own address, its memory and its faults.
std::optional<std::string> texto_do_programa(CausaFalha causa, const DetalhesFalha& d) {
    using std::string;
    const string reinstale = string(REINSTALE) + string(PONTO);
    switch (causa) {
    case CausaFalha::URL_INSEGURA:
        return "o endereço do servidor de resultados não é seguro (não é https)" + reinstale;
    case CausaFalha::URL_INVALIDA:
        return "o endereço do servidor de resultados é inválido" + reinstale;
    case CausaFalha::SO_LOCAL:
        return "o modo de teste só aceita servidores locais; aponte o teste para um servidor "
               "deste computador.";
    case CausaFalha::JOGO_DESCONHECIDO:
        return "jogo desconhecido: " + trecho(d.citacao, MAX_CITACAO) + reinstale;
    case CausaFalha::SEM_MEMORIA:
        return textos::CARGA_SEM_MEMORIA;
    case CausaFalha::FALHA_INTERNA:
        return "falha interna ao baixar os resultados; tente de novo e, se o problema continuar, "
               "reinstale o Quinzola" +
               codigo(d.codigo) + string(PONTO);
    default:
        return std::nullopt;
    }
}

std::string texto(CausaFalha causa, const DetalhesFalha& d) {
    for (auto* grupo : {texto_da_conexao, texto_do_proxy, texto_da_resposta, texto_do_programa}) {
        if (auto achado = grupo(causa, d)) {
            return *std::move(achado);
        }
    }
    return "não foi possível baixar os resultados" + std::string(CONFIRA_A_INTERNET) +
           codigo(d.codigo) + std::string(PONTO);
}

// What comes after "…um certificado de segurança incompleto, e ".
std::string motivo_cadeia(MotivoCadeia motivo, long n) {
    const std::string veio = "o que veio para completá-lo ";
    const std::string endereco = "o endereço indicado para completá-lo ";
    switch (motivo) {
    case MotivoCadeia::NENHUM_AGUARDAVA:
        return "não foi possível saber o que falta nele";
    case MotivoCadeia::NAO_FORNECIDO:
        return veio + "não é a parte que falta";
    case MotivoCadeia::NAO_AUTORIDADE:
        return veio + "não serve para isso";
    case MotivoCadeia::NAO_VERIFICAVEL:
        return veio + "não pôde ser conferido";
    case MotivoCadeia::NAO_CONFIAVEL:
        return veio + "não vem de uma fonte confiável" + codigo(n);
    case MotivoCadeia::GRANDE_DEMAIS:
        return veio + "é grande demais (mais de " + texto_tamanho(static_cast<std::size_t>(n)) +
               ")";
    case MotivoCadeia::SEM_RESPOSTA:
        return endereco + "não respondeu a tempo";
    case MotivoCadeia::STATUS:
        return endereco + "respondeu com um erro" + status(n);
    case MotivoCadeia::FALHOU:
        return "não foi possível baixar o que falta nele" + codigo(n);
    case MotivoCadeia::NAO_COMPLETAVEL:
        break;
    }
    return "este sistema não consegue completá-lo";
}

} // namespace

std::string mensagem(CausaFalha causa, const DetalhesFalha& detalhes) {
    return trecho(texto(causa, detalhes), MAX_MENSAGEM);
}

std::string mensagem(CausaFalha causa, long n) {
    DetalhesFalha d;
    d.codigo = n;
    return mensagem(causa, d);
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

std::string msg_sem_intermediario(MotivoCadeia motivo, long n) {
    DetalhesFalha d;
    d.citacao = motivo_cadeia(motivo, n);
    return mensagem(CausaFalha::SEM_INTERMEDIARIO, d);
}

std::string msg_curl(CURLcode rc) {
    return mensagem(rc == CURLE_OUT_OF_MEMORY ? CausaFalha::SEM_MEMORIA : CausaFalha::FALHA_INTERNA,
                    static_cast<long>(rc));
}

std::string agora_local() {
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &agora);
#else
    localtime_r(&agora, &local);
#endif
    char texto[32];
    if (std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M", &local) == 0) {
        return "?";
    }
    return texto;
}

} // namespace quinzola
