#pragma once

// Texts that complete another (why an intermediate could not be had, a size, the clock) and the
// message for libcurl's refusals. Every text the player reads is in mensagens.cpp; which cause a
// failed transfer ends with is read in diagnostico.cpp.

#include "history/https/causa_falha.h"

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola {

struct Transferencia;

// A game's name quoted in a message is cut to this many characters.
inline constexpr std::size_t MAX_CITACAO = 60;

// "50 MB", "64 KB", "1000 bytes".
std::string texto_tamanho(std::size_t bytes);

// Why a missing intermediate certificate could not be had.
enum class MotivoCadeia {
    NENHUM_AGUARDAVA,
    NAO_FORNECIDO,
    NAO_AUTORIDADE,
    NAO_VERIFICAVEL,
    NAO_CONFIAVEL,
    GRANDE_DEMAIS,
    SEM_RESPOSTA,
    STATUS,
    FALHOU,
    NAO_COMPLETAVEL,
};

// Thrown where a fetched intermediate is refused; the fetch turns it into the message.
struct RecusaCadeia {
    MotivoCadeia motivo;
    long codigo = 0;
};

// The message for a chain whose intermediate could not be had: `codigo` is the status, libcurl's
// code or OpenSSL's verification result, as the motive has one.
std::string msg_sem_intermediario(MotivoCadeia motivo, long codigo = 0);

// When libcurl refuses to set up a transfer: out of memory, or a fault of the program.
std::string msg_curl(CURLcode codigo);

// The computer's clock now, as the player reads it: "16/12/2009 10:41".
std::string agora_local();

} // namespace quinzola
