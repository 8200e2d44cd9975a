#pragma once

// Shared strings and cells: the texts of the shared-string table, rich and inline texts, the
// format's _xHHHH_ escapes, cell references, and the value of one cell from its type and text.

#include "history/tabela.h"
#include "xlsx_xml.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quinzola::xlsx {

// The shared strings, all in one buffer: a table of millions of tiny items costs four bytes an
// item beside its text, not a string object each.
class TextosCompartilhados {
public:
    std::size_t size() const { return fins_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t inicio = i == 0 ? 0 : fins_[i - 1];
        return std::string_view(dados_).substr(inicio, fins_[i] - inicio);
    }

private:
    friend TextosCompartilhados ler_textos_compartilhados(Parte, std::string_view, const Parada&,
                                                          bool);
    std::string dados_;
    std::vector<std::uint32_t> fins_;
};

// The <si> items of a shared-string table part, in order. `atalhos` as for LeitorXml.
TextosCompartilhados ler_textos_compartilhados(Parte texto, std::string_view nome,
                                               const Parada& parada, bool atalhos = true);

// After the inicio of an <si> or <is>: appends its text (its own <t>, or the <t> of each run;
// phonetic runs left out), escapes decoded, and goes past its fim.
void anexar_texto_rico(LeitorXml& xml, std::string& saida);

// After the inicio of an element: appends the text directly inside it, and goes past its fim.
void anexar_texto(LeitorXml& xml, std::string& saida);

// Decodes the format's _xHHHH_ escapes from position `desde` on, in place.
void decodificar_escapes(std::string& texto, std::size_t desde = 0);

// A run of decimal digits (blanks around allowed) no larger than `maximo`.
std::optional<std::size_t> ler_indice(std::string_view texto, std::size_t maximo);

// The 0-based column of a reference such as "C7", within Excel's limits (the row part is
// checked, not used), into `coluna`; false when it is no such reference. (Not an optional: its
// one-byte flag, stored and read back as a word, stalls the sheet's hottest call.)
bool coluna_da_referencia(std::string_view ref, std::size_t& coluna);

// Whether the cell holds a value: an inline string, or a <v> with text.
inline bool tem_valor(const ConteudoCelula& conteudo) {
    return (conteudo.tem_is && conteudo.tipo == "inlineStr") ||
           (conteudo.tem_v && !conteudo.v.empty());
}

// Writes the value of a cell that has one into `destino`, where it stays: a text is copied once,
// straight from the part or the shared strings. Throws ErroFonte for a shared-string index out
// of the table.
void escrever_valor(const ConteudoCelula& conteudo, const TextosCompartilhados& textos,
                    Celula& destino);

// A header cell as a column name: a text as it is, a number as its decimal text, missing as "".
std::string nome_de_coluna(Celula celula);

} // namespace quinzola::xlsx
