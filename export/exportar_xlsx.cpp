#include "export/exportar.h"

#include "arquivo_sistema.h"
#include "gravacao_segura.h"
#include "history/xlsx/leitor_xlsx.h"
#include "planilha_conferida.h"
#include "textos_gravacao.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace fs = std::filesystem;

namespace quinzola {

namespace {

constexpr const char* NOME_DA_FOLHA = "Sheet1";

// The most one cell of the sheet takes in the XML the library writes to its temporary files
// (`<c r="XFD1048576"><v>25</v></c>` and its share of the row's tag), and what the other parts
// take; an estimate from above of the room the workbook needs there.
constexpr std::uintmax_t BYTES_POR_CELULA = 48;
constexpr std::uintmax_t BYTES_DAS_OUTRAS_PARTES = 64 * 1024;

std::string descrever_erro_planilha(lxw_error erro) {
    switch (erro) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return interno::textos::PLANILHA_SEM_MEMORIA;
    case LXW_ERROR_CREATING_XLSX_FILE:
        return interno::textos::PLANILHA_NAO_ABERTA;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return interno::textos::PASTA_TEMPORARIA_INUTIL;
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return interno::textos::PLANILHA_NAO_COMPACTADA;
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return interno::textos::JOGOS_NAO_CABEM;
    default:
        // The library's own text is English prose: the player gets its code.
        return interno::textos::planilha_nao_montada(static_cast<int>(erro));
    }
}

// Stops at the first refused cell; the caller still closes the workbook to free it.
lxw_error preencher(lxw_worksheet* folha, const std::vector<std::vector<int>>& jogos) {
    if (jogos.empty()) {
        return LXW_NO_ERROR;
    }
    std::size_t colunas = 0;
    for (const auto& jogo : jogos) {
        colunas = std::max(colunas, jogo.size());
    }
    // Beyond these the row and column types would wrap around instead of being refused.
    if (colunas > LXW_COL_MAX || jogos.size() >= LXW_ROW_MAX) {
        return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    }
    for (std::size_t c = 0; c < colunas; ++c) {
        auto erro = worksheet_write_number(folha, 0, static_cast<lxw_col_t>(c),
                                           static_cast<double>(c), nullptr);
        if (erro != LXW_NO_ERROR) {
            return erro;
        }
    }
    for (std::size_t l = 0; l < jogos.size(); ++l) {
        const auto& jogo = jogos[l];
        for (std::size_t c = 0; c < jogo.size(); ++c) {
            auto erro = worksheet_write_number(folha, static_cast<lxw_row_t>(l + 1),
                                               static_cast<lxw_col_t>(c),
                                               static_cast<double>(jogo[c]), nullptr);
            if (erro != LXW_NO_ERROR) {
                return erro;
            }
        }
    }
    return LXW_NO_ERROR;
}

[[noreturn]] void falhar(lxw_error erro) {
    throw ErroGravacao(descrever_erro_planilha(erro));
}

// A path as libxlsxwriter takes it, in UTF-8. Not texto_caminho, whose stand-in for a path it
// cannot convert is a text for a message: as a path, it would name a file in the current folder.
std::string caminho_utf8(const fs::path& caminho) {
    const auto utf8 = caminho.u8string();
    return {utf8.begin(), utf8.end()};
}

void escrever_planilha(const fs::path& arquivo, const fs::path& rascunho,
                       const std::vector<std::vector<int>>& jogos) {
    std::string nome = caminho_utf8(arquivo);
    std::string pasta_rascunho = caminho_utf8(rascunho);

    lxw_workbook_options opcoes{};
    // The sheet is held in memory until it is written: streamed, it would go through a temporary
    // file that the library leaves open (and its space taken) when a later step fails.
    opcoes.constant_memory = LXW_FALSE;
    opcoes.tmpdir = pasta_rascunho.data();
    opcoes.use_zip64 = LXW_FALSE;

    lxw_workbook* livro = workbook_new_opt(nome.c_str(), &opcoes);
    if (!livro) {
        falhar(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    lxw_worksheet* folha = workbook_add_worksheet(livro, NOME_DA_FOLHA);
    lxw_error erro = folha ? preencher(folha, jogos) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // Closing also frees the workbook, so it comes before any failure is thrown.
    lxw_error erro_fechar = workbook_close(livro);
    if (erro != LXW_NO_ERROR) {
        falhar(erro);
    }
    if (erro_fechar != LXW_NO_ERROR) {
        falhar(erro_fechar);
    }
}

std::string ler_inteiro(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (entrada) {
        std::ostringstream copia;
        copia << entrada.rdbuf();
        if (entrada && copia) {
            return std::move(copia).str();
        }
    }
    throw ErroGravacao(interno::textos::PLANILHA_NAO_RELIDA);
}

// A folder of the system's temporary area that is removed with everything in it.
class PastaDeRascunho {
public:
    std::error_code criar() {
        std::error_code erro;
        auto sistema = fs::temp_directory_path(erro);
        if (!erro) {
            erro = interno::sistema::criar_pasta_privada(sistema, caminho_);
        }
        return erro;
    }
    const fs::path& caminho() const { return caminho_; }
    ~PastaDeRascunho() {
        if (!caminho_.empty()) {
            // Even the error_code form throws bad_alloc, which must not leave a destructor: out
            // of memory, the folder (private to the user) is left behind.
            try {
                std::error_code ignorado;
                fs::remove_all(caminho_, ignorado);
            } catch (...) {
            }
        }
    }

private:
    fs::path caminho_;
};

std::size_t largura(const std::vector<std::vector<int>>& jogos) {
    std::size_t colunas = 0;
    for (const auto& jogo : jogos) {
        colunas = std::max(colunas, jogo.size());
    }
    return colunas;
}

std::uintmax_t espaco_necessario(const std::vector<std::vector<int>>& jogos) {
    return BYTES_DAS_OUTRAS_PARTES +
           BYTES_POR_CELULA * static_cast<std::uintmax_t>(jogos.size() + 1) * largura(jogos);
}

// The library does not check its writes to its temporary files: when their folder runs full it
// can report success for a cut-off sheet. Whatever the reason, this is what tells.
bool pasta_temporaria_sem_espaco(const fs::path& pasta,
                                 const std::vector<std::vector<int>>& jogos) {
    std::error_code erro;
    const auto espaco = fs::space(pasta, erro);
    return !erro && espaco.available < espaco_necessario(jogos);
}

} // namespace

namespace interno {

bool planilha_confere(std::string_view bytes, const std::vector<std::vector<int>>& jogos) {
    const std::size_t colunas = largura(jogos);
    const std::size_t celulas = (jogos.size() + 1) * colunas;
    TabelaHistorico tabela;
    try {
        // The reader's limits made room for what was written, and no smaller.
        tabela = ler_planilha(
            bytes, std::max<std::size_t>(MAX_PARTE_DESCOMPRIMIDA, espaco_necessario(jogos)),
            std::max<std::size_t>(MAX_CELULAS_PLANILHA, celulas));
    } catch (const Erro&) {
        return false;
    }
    if (jogos.empty() || colunas == 0) {
        return tabela.colunas.empty() && tabela.num_linhas() == 0;
    }
    if (tabela.colunas.size() != colunas || tabela.num_linhas() != jogos.size()) {
        return false;
    }
    for (std::size_t c = 0; c < colunas; ++c) {
        if (tabela.colunas[c] != std::to_string(c)) {
            return false;
        }
    }
    for (std::size_t l = 0; l < jogos.size(); ++l) {
        const auto& linha = tabela.linhas[l];
        for (std::size_t c = 0; c < colunas; ++c) {
            const double* lido = std::get_if<double>(&linha[c]);
            const bool vazia = std::holds_alternative<std::monostate>(linha[c]);
            if (c < jogos[l].size() ? !lido || *lido != jogos[l][c] : !vazia) {
                return false;
            }
        }
    }
    return true;
}

} // namespace interno

namespace {

// The whole workbook in memory, so that a failure to build it never touches the target, and
// read back and compared with the bets, cell for cell, before it may replace anything.
// libxlsxwriter opens its output by name; it does so in a folder only this user may enter,
// so no one can put a link at that name to send the workbook elsewhere.
std::string montar_planilha(const std::vector<std::vector<int>>& jogos) {
    PastaDeRascunho rascunho;
    if (auto erro = rascunho.criar()) {
        if (erro == std::errc::no_space_on_device) {
            throw ErroGravacao(interno::textos::PASTA_TEMPORARIA_CHEIA);
        }
        throw ErroGravacao(descrever_erro_planilha(LXW_ERROR_CREATING_TMPFILE) + ": " +
                           interno::descrever_erro(erro));
    }
    const fs::path arquivo = rascunho.caminho() / "planilha.xlsx";
    std::string bytes;
    try {
        escrever_planilha(arquivo, rascunho.caminho(), jogos);
        bytes = ler_inteiro(arquivo);
    } catch (const ErroGravacao&) {
        if (pasta_temporaria_sem_espaco(rascunho.caminho(), jogos)) {
            throw ErroGravacao(interno::textos::PASTA_TEMPORARIA_CHEIA);
        }
        throw;
    }
    if (!interno::planilha_confere(bytes, jogos)) {
        throw ErroGravacao(pasta_temporaria_sem_espaco(rascunho.caminho(), jogos)
                               ? interno::textos::PASTA_TEMPORARIA_CHEIA
                               : interno::textos::PLANILHA_INCOMPLETA);
    }
    return bytes;
}

} // namespace

void salvar_xlsx(const fs::path& destino, const std::vector<std::vector<int>>& jogos) {
    interno::gravar_substituindo(destino, montar_planilha(jogos));
}

} // namespace quinzola
