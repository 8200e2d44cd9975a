#pragma once

// Every detail the reader gives inside "os dados recebidos não são uma planilha válida (…)", in
// one place: the fixed ones as constants, the ones that quote the input as what builds them.

#include "xlsx_comum.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quinzola::xlsx::textos {

inline constexpr std::string_view PLANILHA_INVALIDA =
    "os dados recebidos não são uma planilha válida (";

inline constexpr const char* NENHUM_DADO = "nenhum dado recebido";
inline constexpr const char* PAGINA_HTML = "recebida uma página HTML";
inline constexpr const char* NAO_E_ZIP = "não é um arquivo zip";
inline constexpr const char* ZIP_CORROMPIDO = "arquivo zip corrompido";
inline constexpr const char* ZIP_INCOMPLETO = "arquivo zip incompleto ou corrompido";
inline constexpr const char* PROTEGIDA_POR_SENHA = "planilha protegida por senha";
inline constexpr const char* SEM_FOLHA = "nenhuma folha de cálculo no livro";
inline constexpr const char* TEXTOS_GRANDES_DEMAIS = "textos compartilhados grandes demais";
inline constexpr const char* INDICE_DE_TEXTO_INVALIDO = "índice de texto compartilhado inválido";
inline constexpr const char* LINHAS_DEMAIS = "linhas demais";
inline constexpr const char* COLUNAS_DEMAIS = "colunas demais";

inline std::string partes_demais(std::size_t maximo) {
    return "arquivo zip com mais de " + std::to_string(maximo) + " partes";
}

inline std::string parte_ausente(std::string_view nome) {
    return "parte ausente: " + trecho(nome, MAX_CITACAO);
}

inline std::string parte_ilegivel(std::string_view nome) {
    return "a parte " + trecho(nome, MAX_CITACAO) + " não pode ser lida";
}

inline std::string parte_corrompida(std::string_view nome) {
    return "a parte " + trecho(nome, MAX_CITACAO) + " está corrompida";
}

inline std::string parte_grande_demais(std::string_view nome, std::size_t maximo) {
    return "a parte " + trecho(nome, MAX_CITACAO) + " passa de " + std::to_string(maximo) +
           " bytes descomprimida";
}

inline std::string nao_e_folha(std::string_view nome) {
    return "a parte " + trecho(nome, MAX_CITACAO) + " não é uma folha de cálculo";
}

inline std::string relacoes_demais(std::string_view nome) {
    return "relações demais em " + trecho(nome, MAX_CITACAO);
}

inline std::string xml_malformado(std::string_view nome, std::ptrdiff_t posicao) {
    return "XML malformado em " + trecho(nome, MAX_CITACAO) + ", posição " +
           std::to_string(posicao);
}

inline std::string xml_aninhado_demais(std::string_view nome) {
    return "XML aninhado demais em " + trecho(nome, MAX_CITACAO);
}

inline std::string atributos_demais(std::string_view nome) {
    return "elemento com atributos demais em " + trecho(nome, MAX_CITACAO);
}

inline std::string linha_invalida(std::string_view numero) {
    return "número de linha inválido: \"" + trecho(numero, MAX_CITACAO_CURTA) + "\"";
}

inline std::string referencia_invalida(std::string_view referencia) {
    return "referência de célula inválida: \"" + trecho(referencia, MAX_CITACAO_CURTA) + "\"";
}

inline std::string celulas_demais(std::size_t maximo) {
    return "planilha grande demais: mais de " + std::to_string(maximo) + " células";
}

inline std::string textos_longos_demais(std::size_t maximo) {
    return "os textos das células passam de " + std::to_string(maximo) + " bytes";
}

} // namespace quinzola::xlsx::textos
