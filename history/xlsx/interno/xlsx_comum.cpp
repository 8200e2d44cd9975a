#include "xlsx_comum.h"

#include "history/fonte_resultados.h"

#include <algorithm>

namespace quinzola::xlsx {

namespace {

// The longest cut that keeps whole UTF-8 characters.
std::size_t corte_utf8(std::string_view texto, std::size_t maximo) {
    if (texto.size() <= maximo) {
        return texto.size();
    }
    std::size_t n = maximo;
    while (n > 0 && (static_cast<unsigned char>(texto[n]) & 0xC0u) == 0x80u) {
        --n;
    }
    return n;
}

} // namespace

void invalida(std::string_view detalhe) {
    constexpr std::string_view PREFIXO = "os dados recebidos não são uma planilha válida (";
    std::string mensagem(PREFIXO);
    const std::size_t cabe = MAX_MENSAGEM - PREFIXO.size() - 1;
    if (detalhe.size() > cabe) {
        mensagem.append(detalhe.substr(0, corte_utf8(detalhe, cabe - 3)));
        mensagem += "…";
    } else {
        mensagem.append(detalhe);
    }
    mensagem += ')';
    throw ErroFonte(mensagem);
}

std::string trecho(std::string_view texto, std::size_t maximo) {
    const bool cortado = texto.size() > maximo;
    std::string saida(texto.substr(0, corte_utf8(texto, maximo)));
    std::replace_if(
        saida.begin(), saida.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20u || c == 0x7F; }, ' ');
    if (cortado) {
        saida += "…";
    }
    return saida;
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

void anexar_utf8(char32_t cp, std::string& saida) {
    char bytes[4];
    saida.append(bytes, escrever_utf8(cp, bytes));
}

} // namespace quinzola::xlsx
