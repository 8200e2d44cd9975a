#pragma once

#include <stdexcept>
#include <string_view>

namespace quinzola {

// What every library throws when an operation fails for a reason outside the program: the
// network, the service, a workbook, a disk, what the player typed. what() is the Portuguese text
// the player reads, cut to MAX_MENSAGEM characters, so that with the action's own prefix the box
// never says more than MAX_CAIXA. An area may derive a type of its own.
class Erro : public std::runtime_error {
public:
    explicit Erro(std::string_view mensagem);
};

} // namespace quinzola
