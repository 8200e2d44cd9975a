#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quinzola {

// A cell holds nothing (missing), a number, or a text (UTF-8).
using Celula = std::variant<std::monostate, double, std::string>;

// The draw history: named columns and rows in the order the source delivered them.
struct TabelaHistorico {
    std::vector<std::string> colunas;
    // Every row has exactly colunas.size() cells.
    std::vector<std::vector<Celula>> linhas;
    // Labels given by the source, one per row; when absent a row is labelled by its position.
    std::optional<std::vector<long long>> rotulos;

    std::size_t num_linhas() const { return linhas.size(); }
    long long rotulo(std::size_t linha) const;
};

// Columns whose lower-cased name holds "bola" or "dezena"; otherwise the 3rd to the 17th.
std::vector<std::string> detectar_colunas(const TabelaHistorico& tabela);

// Indices of the named columns; the k-th repetition of a name maps to its k-th column.
// Names the table does not have are left out.
std::vector<std::size_t> indices_colunas(const TabelaHistorico& tabela,
                                         const std::vector<std::string>& nomes);

// ASCII white space, the blanks every reading of typed or received text skips.
bool eh_branco(char c);

// A decimal number text: optional blanks, sign, digits with an optional fraction and exponent.
std::optional<double> ler_decimal(std::string_view texto);

// A number unchanged; a text that reads as a decimal number; anything else is missing.
std::optional<double> leitura_numerica(const Celula& celula);

// Numeric readings of the row's cells in the given columns, missing ones left out, as a set.
std::vector<double> dezenas_sorteadas(const TabelaHistorico& tabela, std::size_t linha,
                                      const std::vector<std::size_t>& colunas);

// The row's cells in the given columns, unchanged, as a set (duplicates by value collapse).
std::vector<Celula> celulas_numero(const TabelaHistorico& tabela, std::size_t linha,
                                   const std::vector<std::size_t>& colunas);

// Value comparison: numbers by value (5 == 5.0); a text or a missing cell equals no number.
bool celulas_iguais(const Celula& a, const Celula& b);

// The column named exactly "concurso" (case counts), if the table has one.
std::optional<std::size_t> coluna_concurso(const TabelaHistorico& tabela);

// The row's draw number: the cell of the column named exactly "concurso", else the row label.
Celula numero_concurso(const TabelaHistorico& tabela, std::size_t linha);
// The same with that column already looked up, for callers that walk many rows.
Celula numero_concurso(const TabelaHistorico& tabela, std::size_t linha,
                       std::optional<std::size_t> coluna);

// A whole number of any size in canonical decimal form ("-0" becomes "0", no leading zeros).
// A number loses its fraction; a text must be an optionally signed run of digits, blanks
// around it allowed; anything else (missing, other text, not finite) gives nothing.
std::optional<std::string> inteiro_canonico(const Celula& celula);

// The same reading for a text alone.
std::optional<std::string> inteiro_canonico_texto(std::string_view texto);

// The row's draw number as a whole number, in canonical decimal form.
std::optional<std::string> numero_concurso_inteiro(const TabelaHistorico& tabela,
                                                   std::size_t linha);

// A whole double written exactly in decimal ("3", "-12", "100000000000000000000").
std::string texto_inteiro(double valor_inteiro);

} // namespace quinzola
