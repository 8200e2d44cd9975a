#pragma once

// Fixture workbooks for the history tests and the reader's benchmark, built in memory (through
// temporary files).

#include "history/tabela.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quinzola::teste {

using Partes = std::vector<std::pair<std::string, std::string>>;

// The bytes of a file.
std::string ler_arquivo(const std::string& caminho);

// A unique path in the temporary folder, with the given ending.
std::string caminho_temporario(std::string_view final);

// A zip holding the parts in order, written with minizip; deflated unless `comprimir` is false.
std::string zip_de(const Partes& partes, bool comprimir = true);

// A zip of one part whose raw deflate stream holds `conteudo` but whose headers claim
// `tamanho_declarado` bytes (with the CRC of that many leading bytes).
std::string zip_com_tamanho_falso(const std::string& nome, const std::string& conteudo,
                                  std::size_t tamanho_declarado);

// The XML of a worksheet whose <sheetData> holds `dados`.
std::string folha_xml(std::string_view dados);

// The XML of a shared-string table holding the given <si> elements.
std::string textos_xml(const std::vector<std::string>& itens_si);

// The parts of a minimal workbook: content types, package relationships, workbook and its
// relationships, the sheet xl/worksheets/sheet1.xml holding `dados`, and when given the shared
// strings xl/sharedStrings.xml. Tests may change the list before zipping it.
Partes partes_minimas(std::string_view dados,
                      const std::optional<std::vector<std::string>>& itens_si = std::nullopt);

// zip_de(partes_minimas(...)).
std::string pacote_minimo(std::string_view dados,
                          const std::optional<std::vector<std::string>>& itens_si = std::nullopt);

// Replaces (or adds) the part called `nome`.
void trocar_parte(Partes& partes, const std::string& nome, std::string conteudo);
// Removes the part called `nome`.
void remover_parte(Partes& partes, const std::string& nome);

// A workbook written by libxlsxwriter: one row per entry, numbers and texts as given, missing
// cells left unwritten.
std::string planilha_xlsxwriter(const std::vector<std::vector<Celula>>& linhas);

// The header of the official draw-history workbook: Concurso, Data Sorteio, Bola1..Bola15,
// then winners, prizes, cities and totals (32 columns).
std::vector<std::string> cabecalho_oficial();

// Rows in the official shape: draw numbers from 1, fifteen distinct numbers per draw, a date
// text, winner counts, prize texts ("R$1.234,56"), city texts and totals.
std::vector<std::vector<Celula>> linhas_oficiais(std::size_t num_linhas);

// planilha_xlsxwriter of the official header followed by linhas_oficiais(num_linhas).
std::string planilha_oficial(std::size_t num_linhas);

// linhas_oficiais with the city cells as the real service fills them: several cities, one per
// line, where a draw had several winners.
std::vector<std::vector<Celula>> linhas_servico_real(std::size_t num_linhas);

// The official header and linhas_servico_real(num_linhas), written as the real service is
// reported to write them: a <dimension> that covers the header row only, every text through the
// shared strings, money cells as texts such as "R$1.234,56".
std::string planilha_servico_real(std::size_t num_linhas);

// Workbooks a hostile or broken server could send, each far below the download cap.

// One cell at XFD1 and one at A1200: about 1.5 KB asking for a grid 16,384 wide and 1,200 long.
std::string planilha_xfd1_a1200();

// A deflated sheet of `num_elementos` empty elements <a/> inside its <sheetData>; seven million
// of them fit in some 30 KB.
std::string planilha_elementos_vazios(std::size_t num_elementos);

// A stored (not deflated) workbook of about `tamanho` bytes, as dense as the reader allows: a
// sheet of just under `max_parte` bytes holding as many cells as fit, every one a number, in rows
// of 1,000 cells, up to `max_celulas` cells; the rest of the size, up to `max_parte`, goes to a
// shared-string table of empty items.
std::string planilha_densa(std::size_t tamanho, std::size_t max_parte, std::size_t max_celulas);

// The most a workbook within the limits can make the reader hold at once, about `tamanho` bytes
// in all: a shared-string table that inflates to just under `max_parte`, a sheet that does too,
// holding up to `max_celulas` cells of which enough repeat a 32 KB shared string to come near
// the limit of the cells' texts (`max_parte`), and a part of random bytes that brings the
// deflated whole to `tamanho`.
std::string planilha_pior_caso(std::size_t tamanho, std::size_t max_parte, std::size_t max_celulas);

// A header of Bola1..Bola`colunas`, then `linhas` rows of `colunas` whole numbers of some 300
// digits each, 12e300, 13e300 and on, one per column: some 150 KB deflated for 100 columns by
// 14,000 rows.
std::string planilha_numeros_enormes(std::size_t colunas, std::size_t linhas);

// A header cell, then one row of `celulas` number cells with no references, so the row grows
// one cell at a time: about 2 KB for 16,384.
std::string planilha_linha_sem_referencias(std::size_t celulas);

// A header of `colunas` cells that all name one shared string of `comprimento` characters
// starting with "bola": 2.4 KB for 16,384 cells of 1,900 characters.
std::string planilha_cabecalho_bola_longo(std::size_t colunas, std::size_t comprimento);

// A header of `colunas` cells all named "bola", then `linhas` rows of distinct whole numbers
// beyond 25, no two alike in the whole sheet: every number column of every row out of range,
// and each row as wide as Excel allows.
std::string planilha_larga_distintos(std::size_t colunas, std::size_t linhas);

} // namespace quinzola::teste
