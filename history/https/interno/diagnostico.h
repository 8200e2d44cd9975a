#pragma once

// A failed transfer read into its cause, which the player is told, and into how it failed,
// which the retry policy is told: from what the transfer noted, nothing else.

#include "history/https/repeticao.h"

#include <string>

namespace quinzola {

struct Transferencia;

// The answer the transfer ended on refuses the request: a status that refuses it
// (status_de_falha), or a redirect that ended the transfer, having nowhere to go.
bool resposta_recusada(const Transferencia& t);

// Why a try of the workbook failed: the player's message.
std::string mensagem_falha(const Transferencia& t);

// What the retry policy is told of a try that did not bring the workbook.
DesfechoTentativa desfecho_da_tentativa(const Transferencia& t);

} // namespace quinzola
