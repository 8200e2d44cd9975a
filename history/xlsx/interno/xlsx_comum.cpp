#include "xlsx_comum.h"

#include "common/texto.h"
#include "history/fonte_resultados.h"
#include "xlsx_textos.h"

#include <algorithm>

namespace quinzola::xlsx {

void invalida(std::string_view detalhe) {
    const std::size_t cabe = MAX_MENSAGEM - contar_caracteres(textos::PLANILHA_INVALIDA) - 1;
    throw ErroFonte(std::string(textos::PLANILHA_INVALIDA) + trecho(detalhe, cabe) + ")");
}

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return minuscula(x) == minuscula(y);
           });
}

std::size_t escrever_utf8(char32_t cp, char* destino) {
    if (cp < 0x80) {
        destino[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        destino[0] = static_cast<char>(0xC0 | (cp >> 6));
        destino[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        destino[0] = static_cast<char>(0xE0 | (cp >> 12));
        destino[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        destino[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    destino[0] = static_cast<char>(0xF0 | (cp >> 18));
    destino[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    destino[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    destino[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace quinzola::xlsx
