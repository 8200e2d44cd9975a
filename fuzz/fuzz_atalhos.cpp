// The reader's quick way through the usual cells and shared strings against its events, on the
// same XML. The input is split at |#| into the sheet and the shared strings (as for
// fuzz_leitor_xlsx_partes); both are read twice, with and without the quick way, and must give
// the same table, or the same refusal.

#include "history/fonte_resultados.h"
#include "xlsx_celulas.h"
#include "xlsx_tabela.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view SEPARADOR = "|#|";
constexpr std::size_t MAX_PARTE = 32u * 1024u * 1024u;
constexpr std::size_t MAX_CELULAS = 1'500'000;

// A part as the package gives one: its bytes, then the NUL the scans stop at.
quinzola::xlsx::Parte parte(std::string_view texto) {
    quinzola::xlsx::Parte p;
    p.dados = std::make_unique<char[]>(texto.size() + 1);
    std::memcpy(p.dados.get(), texto.data(), texto.size());
    p.tamanho = texto.size();
    return p;
}

struct Lida {
    std::optional<quinzola::TabelaHistorico> tabela;
    std::string erro;
};

Lida ler(std::string_view folha, std::optional<std::string_view> textos, bool atalhos) {
    Lida lida;
    const quinzola::Parada parada;
    try {
        quinzola::xlsx::TextosCompartilhados compartilhados;
        if (textos) {
            compartilhados = quinzola::xlsx::ler_textos_compartilhados(
                parte(*textos), "xl/sharedStrings.xml", parada, atalhos);
        }
        lida.tabela =
            quinzola::xlsx::montar_tabela(parte(folha), "xl/worksheets/sheet1.xml", compartilhados,
                                          MAX_CELULAS, MAX_PARTE, parada, atalhos);
    } catch (const quinzola::ErroFonte& e) {
        lida.erro = e.what();
    }
    return lida;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
    const auto separador = entrada.find(SEPARADOR);
    const std::string_view folha = entrada.substr(0, separador);
    std::optional<std::string_view> textos;
    if (separador != std::string_view::npos) {
        textos = entrada.substr(separador + SEPARADOR.size());
        textos = textos->substr(0, textos->find(SEPARADOR));
    }
    const Lida rapida = ler(folha, textos, true);
    const Lida por_eventos = ler(folha, textos, false);
    if (rapida.erro != por_eventos.erro ||
        rapida.tabela.has_value() != por_eventos.tabela.has_value()) {
        std::abort();
    }
    if (rapida.tabela && (rapida.tabela->colunas != por_eventos.tabela->colunas ||
                          rapida.tabela->linhas != por_eventos.tabela->linhas)) {
        std::abort();
    }
    return 0;
}
