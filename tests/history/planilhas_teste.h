#pragma once

// Fixture workbooks for the history tests, built in memory (through temporary files).

#include "tabela.h"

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

} // namespace quinzola::teste
