#include "common/texto.h"

#include <vector>

namespace quinzola {

namespace {

// Length of the valid UTF-8 sequence starting at texto[i], or 0 if there is none there.
std::size_t sequencia_utf8(std::string_view texto, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(texto[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    if (c < 0x80) {
        return 1;
    }
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
    } else {
        return 0;
    }
    if (i + n > texto.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) {
            return 0;
        }
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xe0 && b(i + 1) < 0xa0) || (c == 0xed && b(i + 1) > 0x9f) ||
        (c == 0xf0 && b(i + 1) < 0x90) || (c == 0xf4 && b(i + 1) > 0x8f)) {
        return 0;
    }
    return n;
}

constexpr std::string_view RETICENCIAS = "…";
constexpr std::string_view SUBSTITUTO = "\xEF\xBF\xBD";

// Appends the character at texto[i], fit to show, and returns where the next one begins.
std::size_t anexar_caractere(std::string_view texto, std::size_t i, std::string& saida) {
    const std::size_t n = sequencia_utf8(texto, i);
    if (n == 0) {
        saida += SUBSTITUTO;
        return i + 1;
    }
    if (n == 1) {
        const auto c = static_cast<unsigned char>(texto[i]);
        saida += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
        return i + 1;
    }
    saida.append(texto.substr(i, n));
    return i + n;
}

} // namespace

std::size_t contar_caracteres(std::string_view texto) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < texto.size(); ++n) {
        const std::size_t tamanho = sequencia_utf8(texto, i);
        i += tamanho == 0 ? 1 : tamanho;
    }
    return n;
}

std::string trecho(std::string_view texto, std::size_t maximo) {
    std::string saida;
    std::size_t n = 0;
    // Where the text is cut if it turns out longer than `maximo`.
    std::size_t corte = 0;
    for (std::size_t i = 0; i < texto.size(); ++n) {
        if (n == maximo) {
            if (maximo == 0) {
                return {};
            }
            saida.resize(corte);
            return saida.append(RETICENCIAS);
        }
        if (n + 1 == maximo) {
            corte = saida.size();
        }
        i = anexar_caractere(texto, i, saida);
    }
    return saida;
}

std::string trecho_no_meio(std::string_view texto, std::size_t maximo) {
    // Where each character begins, as anexar_caractere reads them.
    std::vector<std::size_t> inicios;
    for (std::size_t i = 0; i < texto.size();) {
        inicios.push_back(i);
        const std::size_t n = sequencia_utf8(texto, i);
        i += n == 0 ? 1 : n;
    }
    if (inicios.size() <= maximo) {
        return trecho(texto, maximo);
    }
    if (maximo == 0) {
        return {};
    }
    const std::size_t fim = (maximo - 1) / 2;
    const std::size_t comeco = maximo - 1 - fim;
    std::string saida;
    for (std::size_t i = 0; i < inicios[comeco];) {
        i = anexar_caractere(texto, i, saida);
    }
    saida.append(RETICENCIAS);
    for (std::size_t i = fim == 0 ? texto.size() : inicios[inicios.size() - fim];
         i < texto.size();) {
        i = anexar_caractere(texto, i, saida);
    }
    return saida;
}

} // namespace quinzola
