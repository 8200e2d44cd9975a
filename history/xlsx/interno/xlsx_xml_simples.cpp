// The reader's fast way through the shapes that make up nearly all of a sheet and of its
// shared strings. Each function works on a cursor of its own and moves the reader only once the
// whole element has been read; anything else (prefixes, entities, comments, odd spacing, a
// fault of form) is left to the events, which read it, or refuse it, as always.
//
// The scans look up one table a byte and need no bounds check: the part ends in a NUL, at which
// every scan stops, and a stop there is no shape these functions take.

#include "xlsx_xml.h"

#include <cstdint>

namespace quinzola::xlsx {

namespace {

enum : std::uint8_t {
    BRANCO = 1,
    FIM_DE_NOME = 2,
    // A text without entities or carriage returns ends at '<'.
    FIM_DE_TEXTO = 4,
    FIM_DE_ASPAS = 8,
    FIM_DE_APOSTROFO = 16,
    // A text that is passed, not read, ends at '<' whatever it holds.
    FIM_DE_PASSADO = 32,
};

constexpr auto CLASSES = [] {
    std::array<std::uint8_t, 256> classes{};
    const auto marcar = [&](std::uint8_t classe, std::string_view caracteres) {
        for (const char c : caracteres) {
            classes[static_cast<unsigned char>(c)] |= classe;
        }
        classes[0] |= classe;
    };
    marcar(BRANCO, " \t\n\r");
    marcar(FIM_DE_NOME, " \t\n\r/>=<\"'");
    marcar(FIM_DE_TEXTO, "<&\r");
    marcar(FIM_DE_ASPAS, "\"<&\r");
    marcar(FIM_DE_APOSTROFO, "'<&\r");
    marcar(FIM_DE_PASSADO, "<");
    classes[0] &= static_cast<std::uint8_t>(~BRANCO);
    return classes;
}();

bool tem(char c, std::uint8_t classe) {
    return (CLASSES[static_cast<unsigned char>(c)] & classe) != 0;
}

// "</x>" for the one-letter name x.
bool fim_simples(char*& q, char nome) {
    if (q[0] != '<' || q[1] != '/' || q[2] != nome || q[3] != '>') {
        return false;
    }
    q += 4;
    return true;
}

// Up to the next '<', which must be there: a text of characters outside `classe`, short of
// TEXTO_LONGO_XML (a longer one the events read, looking at the stop request after it).
bool texto_simples(char*& cursor, std::string_view& texto, std::uint8_t classe) {
    char* q = cursor;
    while (!tem(*q, classe)) {
        ++q;
    }
    if (*q != '<' || static_cast<std::size_t>(q - cursor) >= TEXTO_LONGO_XML) {
        return false;
    }
    texto = std::string_view(cursor, static_cast<std::size_t>(q - cursor));
    cursor = q;
    return true;
}

// A <v>'s text, its digits read as they pass: the usual value, a whole number, and the usual
// shared-string index need no second look.
bool texto_de_valor(char*& cursor, std::string_view& texto, std::int64_t& inteiro) {
    char* q = cursor;
    std::uint64_t valor = 0;
    bool so_digitos = true;
    while (!tem(*q, FIM_DE_TEXTO)) {
        const unsigned digito = static_cast<unsigned char>(*q) - unsigned{'0'};
        so_digitos &= digito < 10;
        valor = valor * 10 + digito;
        ++q;
    }
    const auto tamanho = static_cast<std::size_t>(q - cursor);
    if (*q != '<' || tamanho >= TEXTO_LONGO_XML) {
        return false;
    }
    texto = std::string_view(cursor, tamanho);
    // 15 digits always fit, and convert to a double exactly.
    inteiro = so_digitos && tamanho >= 1 && tamanho <= 15 ? static_cast<std::int64_t>(valor) : -1;
    cursor = q;
    return true;
}

} // namespace

void LeitorXml::contar_eventos(unsigned eventos) {
    if (ate_verificar_ <= eventos) {
        ate_verificar_ = EVENTOS_POR_VERIFICACAO;
        parada_.verificar(EtapaCarga::LEITURA);
    } else {
        ate_verificar_ -= eventos;
    }
}

// At the character after an element's name: its attributes, up to and past its ">" (ABERTO) or
// "/>" (VAZIO), or FORA_DA_FORMA. The first r and t are kept when `celula` is given.
LeitorXml::Forma LeitorXml::atributos_simples(char*& cursor, CelulaSimples* celula) const {
    // Kept in a register, not written back through the reference at every byte.
    char* q = cursor;
    for (std::size_t atributos = 0;; ++atributos) {
        const char* antes = q;
        while (tem(*q, BRANCO)) {
            ++q;
        }
        if (*q == '>') {
            cursor = q + 1;
            return Forma::ABERTO;
        }
        if (*q == '/') {
            if (q[1] != '>') {
                return Forma::FORA_DA_FORMA;
            }
            cursor = q + 2;
            return Forma::VAZIO;
        }
        if (q == antes || atributos == MAX_ATRIBUTOS_XML) {
            return Forma::FORA_DA_FORMA;
        }
        const char* nome = q;
        while (!tem(*q, FIM_DE_NOME)) {
            ++q;
        }
        if (q == nome || q[0] != '=' || (q[1] != '"' && q[1] != '\'')) {
            return Forma::FORA_DA_FORMA;
        }
        const char aspas = q[1];
        const std::uint8_t fim = aspas == '"' ? FIM_DE_ASPAS : FIM_DE_APOSTROFO;
        const bool curto = q - nome == 1;
        q += 2;
        char* valor = q;
        while (!tem(*q, fim)) {
            ++q;
        }
        if (*q != aspas) {
            return Forma::FORA_DA_FORMA;
        }
        const std::string_view lido(valor, static_cast<std::size_t>(q - valor));
        ++q;
        if (celula != nullptr && curto) {
            if (*nome == 'r' && !celula->tem_r) {
                celula->tem_r = true;
                celula->r = lido;
            } else if (*nome == 't' && celula->conteudo.tipo.data() == nullptr) {
                celula->conteudo.tipo = lido;
            }
        }
    }
}

bool LeitorXml::celula_simples(CelulaSimples& celula) {
    if (!atalhos_ || fechar_vazio_ || pilha_.size() + 2 > MAX_PROFUNDIDADE_XML) {
        return false;
    }
    char* q = p_;
    // Text between a row's children is ignored, as the events ignore it.
    while (!tem(*q, FIM_DE_PASSADO)) {
        ++q;
    }
    if (q[0] != '<' || q[1] != 'c' || !tem(q[2], FIM_DE_NOME)) {
        return false;
    }
    p_ = q;
    q += 2;
    // Field by field: a whole new struct is cleared with a slow string store.
    celula.tem_r = false;
    celula.conteudo.tipo = {};
    celula.conteudo.tem_v = false;
    celula.conteudo.tem_is = false;
    celula.conteudo.inteiro = -1;
    unsigned eventos = 2;
    const Forma forma = atributos_simples(q, &celula);
    if (forma == Forma::FORA_DA_FORMA) {
        return false;
    }
    // Its children: <f> passed, <v> read, text between them ignored.
    while (forma == Forma::ABERTO) {
        while (!tem(*q, FIM_DE_PASSADO)) {
            ++q;
        }
        if (fim_simples(q, 'c')) {
            break;
        }
        if (q[0] != '<' || (q[1] != 'v' && q[1] != 'f') || !tem(q[2], FIM_DE_NOME)) {
            return false;
        }
        const char nome = q[1];
        q += 2;
        std::string_view texto;
        std::int64_t inteiro = -1;
        // Nearly always a bare "<v>".
        const Forma filho = *q == '>' ? (++q, Forma::ABERTO) : atributos_simples(q, nullptr);
        if (filho == Forma::FORA_DA_FORMA ||
            (filho == Forma::ABERTO && (!(nome == 'f' ? texto_simples(q, texto, FIM_DE_PASSADO)
                                                      : texto_de_valor(q, texto, inteiro)) ||
                                        !fim_simples(q, nome)))) {
            return false;
        }
        if (nome == 'v') {
            celula.conteudo.tem_v = true;
            celula.conteudo.v = texto;
            celula.conteudo.inteiro = inteiro;
        }
        eventos += 3;
    }
    contar_eventos(eventos);
    p_ = q;
    return true;
}

bool LeitorXml::item_simples(std::string_view& texto) {
    if (!atalhos_ || fechar_vazio_ || pilha_.size() + 2 > MAX_PROFUNDIDADE_XML) {
        return false;
    }
    char* q = p_;
    while (!tem(*q, FIM_DE_PASSADO)) {
        ++q;
    }
    p_ = q;
    for (const char c : std::string_view("<si><t")) {
        if (*q++ != c) {
            return false;
        }
    }
    texto = {};
    const Forma forma = *q == '>' ? (++q, Forma::ABERTO) : atributos_simples(q, nullptr);
    if (forma == Forma::FORA_DA_FORMA ||
        (forma == Forma::ABERTO &&
         (!texto_simples(q, texto, FIM_DE_TEXTO) || !fim_simples(q, 't')))) {
        return false;
    }
    for (const char c : std::string_view("</si>")) {
        if (*q++ != c) {
            return false;
        }
    }
    contar_eventos(5);
    p_ = q;
    return true;
}

} // namespace quinzola::xlsx
