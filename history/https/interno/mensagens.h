#pragma once

// What the player reads when the download fails, in one place: every text the HTTPS source
// writes, and how the details a server or libcurl gives are quoted in it.

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola {

struct Transferencia;

// The texts, one a line.
// clang-format off
inline constexpr std::string_view MSG_CERTIFICADO = "o certificado do servidor de resultados não é confiável";
inline constexpr std::string_view MSG_URL_INSEGURA = "o endereço do servidor de resultados não é https";
inline constexpr std::string_view MSG_URL_INVALIDA = "o endereço do servidor de resultados é inválido";
inline constexpr std::string_view MSG_NAO_LOCAL = "o modo de teste só aceita servidores locais";
inline constexpr std::string_view MSG_FALHA = "falha ao baixar os resultados";
inline constexpr std::string_view MSG_INICIAR = "não foi possível iniciar a conexão";
inline constexpr std::string_view MSG_PAGINA = "o servidor de resultados enviou uma página da web em vez da planilha; ele pode estar em manutenção. Tente mais tarde";
inline constexpr std::string_view MSG_VAZIA = "o servidor de resultados enviou uma resposta vazia em vez da planilha";
inline constexpr std::string_view MSG_NAO_PLANILHA = "o servidor de resultados enviou algo que não é uma planilha";
inline constexpr std::string_view MSG_SEM_MEMORIA = "não há memória suficiente para receber a resposta do servidor de resultados";
inline constexpr std::string_view MSG_FALHA_INTERNA = "falha interna ao receber a resposta do servidor de resultados";
// clang-format on

// Server text quoted in a message (a reason phrase, a game's name) is cut to this many
// characters.
inline constexpr std::size_t MAX_CITACAO = 60;
// Our own details (libcurl's error text, the reason a certificate was refused).
inline constexpr std::size_t MAX_DETALHE = 140;

// "50 MB", "64 KB", "1000 bytes".
std::string texto_tamanho(std::size_t bytes);

// The message followed by the detail in parentheses, cut to MAX_DETALHE; the message alone when
// the detail is empty.
std::string com_detalhe(std::string_view mensagem, std::string_view detalhe);

// A refused status: 403 and 5xx in words, the others with the reason phrase quoted.
std::string msg_status(long status, std::string_view motivo);

// The chain lacked its intermediate and it could not be had, for `motivo`.
std::string msg_sem_intermediario(std::string_view motivo);

// Why a try of the workbook failed, from what the transfer noted.
std::string mensagem_falha(const Transferencia& t);

} // namespace quinzola
