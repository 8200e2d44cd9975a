#pragma once

// Every text a save puts in front of the player, in one place: the fixed ones as constants, the
// ones that quote a path or a cause as what builds them (a path quoted as caminho_na_mensagem
// cuts it, a cause as descrever_erro words it).

#include "gravacao_segura.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace quinzola::interno::textos {

// --- The causes, as descrever_erro words them -------------------------------------------------
inline constexpr const char* PERMISSAO_NEGADA = "permissão negada";
inline constexpr const char* ABERTOS_DEMAIS = "há arquivos abertos demais";
// A file held open by another program (on Windows, one that does not share it).
inline constexpr const char* ARQUIVO_ABERTO =
    "o arquivo está aberto em outro programa (o Excel, por exemplo); feche-o e salve de novo";
inline constexpr const char* PASTA_INEXISTENTE = "a pasta não existe";
inline constexpr const char* CAMINHO_SEM_PASTA = "parte do caminho não é uma pasta";
inline constexpr const char* DESTINO_PASTA = "o destino é uma pasta";
inline constexpr const char* DISCO_CHEIO = "não há espaço livre no disco";
inline constexpr const char* SO_LEITURA = "o disco só permite leitura";
inline constexpr const char* NOME_LONGO = "o nome do arquivo é longo demais";
inline constexpr const char* ERRO_DE_DISCO = "erro de leitura ou gravação no disco";
inline constexpr const char* SEM_MEMORIA = "memória insuficiente";
inline constexpr const char* LIGACOES_EM_CICLO = "ligações simbólicas em excesso ou em ciclo";
inline constexpr const char* OUTRO_DISCO = "o arquivo temporário ficou em outro disco";
inline std::string erro_do_sistema(int codigo) {
    return "erro do sistema (código " + std::to_string(codigo) +
           "); tente salvar de novo ou em outra pasta";
}

inline constexpr const char* CAMINHO_ILEGIVEL = "(caminho ilegível)";

// --- The save's own steps -------------------------------------------------------------------
inline constexpr const char* SEM_NOME = "nenhum nome de arquivo foi indicado";

inline std::string destino_pasta(const std::filesystem::path& destino) {
    return std::string(DESTINO_PASTA) + ": " + caminho_na_mensagem(destino);
}

inline std::string destino_incomum(const std::filesystem::path& destino) {
    return "o destino não é um arquivo comum: " + caminho_na_mensagem(destino);
}

inline std::string protegido(const std::filesystem::path& destino) {
    return "o arquivo " + caminho_na_mensagem(destino) + " está protegido contra gravação";
}

inline std::string pasta_inexistente(const std::filesystem::path& pasta) {
    return "a pasta " + caminho_na_mensagem(pasta) + " não existe";
}

inline std::string nao_e_pasta(const std::filesystem::path& pasta) {
    return caminho_na_mensagem(pasta) + " não é uma pasta";
}

inline std::string nao_examinado(const std::filesystem::path& caminho, std::error_code erro) {
    return "não foi possível examinar " + caminho_na_mensagem(caminho) + ": " +
           descrever_erro(erro);
}

inline std::string ligacao_alheia(const std::filesystem::path& ligacao) {
    return "a ligação " + caminho_na_mensagem(ligacao) +
           " numa pasta compartilhada é de outro usuário e não foi seguida; salve com outro nome "
           "ou em outra pasta";
}

inline std::string ligacao_ilegivel(const std::filesystem::path& ligacao, std::error_code erro) {
    return "não foi possível ler a ligação " + caminho_na_mensagem(ligacao) + ": " +
           descrever_erro(erro);
}

inline std::string ligacao_em_ciclo(const std::filesystem::path& ligacao, std::error_code erro) {
    return "a ligação " + caminho_na_mensagem(ligacao) + ": " + descrever_erro(erro);
}

inline std::string nao_criado(const std::filesystem::path& pasta, std::error_code erro) {
    return "não foi possível criar o arquivo em " + caminho_na_mensagem(pasta) + ": " +
           descrever_erro(erro);
}

inline std::string nao_gravado(const std::filesystem::path& destino, std::error_code erro) {
    return "não foi possível gravar " + caminho_na_mensagem(destino) + ": " + descrever_erro(erro);
}

inline std::string nao_substituido(const std::filesystem::path& destino, std::error_code erro) {
    return "não foi possível substituir " + caminho_na_mensagem(destino) + ": " +
           descrever_erro(erro);
}

inline std::string nem_substituido_nem_gravado(const std::filesystem::path& destino,
                                               std::error_code erro) {
    return "não foi possível substituir " + caminho_na_mensagem(destino) +
           " nem gravar nele: " + descrever_erro(erro);
}

inline std::string nem_pasta_nem_arquivo(const std::filesystem::path& pasta,
                                         const std::filesystem::path& destino,
                                         std::error_code erro) {
    return "não foi possível gravar na pasta " + caminho_na_mensagem(pasta) + " nem no arquivo " +
           caminho_na_mensagem(destino) + ": " + descrever_erro(erro);
}

inline std::string sem_espaco_reservado(const std::filesystem::path& destino,
                                        std::error_code erro) {
    return nao_gravado(destino, erro) + "; o arquivo não foi alterado";
}

inline std::string falhou_no_meio(const std::filesystem::path& destino, std::error_code erro) {
    return "a gravação de " + caminho_na_mensagem(destino) +
           " falhou no meio: " + descrever_erro(erro) + "; o arquivo pode ter ficado incompleto";
}

// Where the bets are comes first: a message cut to its limit loses only the end of the cause.
inline std::string novo_fora_do_lugar(const std::filesystem::path& destino, std::error_code erro,
                                      const std::filesystem::path& guardado) {
    return "os jogos ficaram salvos em " + texto_caminho(guardado.filename()) +
           ", na mesma pasta de " + caminho_na_mensagem(destino) +
           ", que não pôde ser substituído: " + descrever_erro(erro);
}

inline std::string troca_nao_confirmada(const std::filesystem::path& destino,
                                        std::error_code erro) {
    return "o arquivo " + caminho_na_mensagem(destino) +
           " foi gravado, mas o disco não confirmou a troca: " + descrever_erro(erro);
}

// --- The writers ------------------------------------------------------------------------------
inline constexpr const char* PASTA_TEMPORARIA_CHEIA =
    "a pasta de arquivos temporários está cheia; libere espaço no disco e salve de novo";
inline constexpr const char* PLANILHA_INCOMPLETA =
    "a planilha montada na pasta de arquivos temporários saiu incompleta; salve de novo";
inline constexpr const char* PLANILHA_NAO_RELIDA =
    "não foi possível reler a planilha montada na pasta de arquivos temporários";
inline constexpr const char* PLANILHA_SEM_MEMORIA = "memória insuficiente para montar a planilha";
inline constexpr const char* PLANILHA_NAO_ABERTA =
    "não foi possível abrir o arquivo da planilha para gravação";
inline constexpr const char* PASTA_TEMPORARIA_INUTIL =
    "não foi possível usar a pasta de arquivos temporários do sistema";
inline constexpr const char* PLANILHA_NAO_COMPACTADA =
    "falha ao compactar a planilha (disco cheio ou arquivo inacessível)";
inline constexpr const char* JOGOS_NAO_CABEM =
    "os jogos não cabem numa planilha (limite de linhas ou de colunas)";
inline std::string planilha_nao_montada(int codigo) {
    return "falha ao montar a planilha (código " + std::to_string(codigo) + "); salve de novo";
}

inline constexpr const char* PDF_SEM_MEMORIA = "memória insuficiente para montar o PDF";
inline std::string pdf_nao_montado(unsigned codigo, unsigned detalhe) {
    char texto[96];
    std::snprintf(texto, sizeof texto, "falha ao montar o PDF (erro 0x%04X, detalhe %u)", codigo,
                  detalhe);
    return texto;
}

} // namespace quinzola::interno::textos
