#pragma once

// The one way the program cuts a text it shows: whole UTF-8 characters, counted as characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola {

// The most characters a message box says.
inline constexpr std::size_t MAX_CAIXA = 300;
// The most characters of a failure's text: with the longest prefix an action puts before it
// ("Erro ao salvar: ") the box stays within MAX_CAIXA.
inline constexpr std::size_t MAX_MENSAGEM = 280;

// The characters of a UTF-8 text; an invalid byte counts as one.
std::size_t contar_caracteres(std::string_view texto);

// At most `maximo` characters of `texto`, fit to show: an invalid byte becomes U+FFFD, a control
// character a blank, and a cut is marked with "…", which counts among the `maximo`.
std::string trecho(std::string_view texto, std::size_t maximo);

// The same, cut in its middle: the start and the end stay ("/home/joão/Doc…/jogos.xlsx"), for a
// path, whose start says where and whose end says which file.
std::string trecho_no_meio(std::string_view texto, std::size_t maximo);

} // namespace quinzola
