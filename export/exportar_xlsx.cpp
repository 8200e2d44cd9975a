#include "export/exportar.h"

#include "arquivo_sistema.h"
#include "gravacao_segura.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace quinzola {

namespace {

constexpr const char* NOME_DA_FOLHA = "Sheet1";

std::string descrever_erro_planilha(lxw_error erro) {
    switch (erro) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return "memória insuficiente para montar a planilha";
    case LXW_ERROR_CREATING_XLSX_FILE:
        return "não foi possível abrir o arquivo da planilha para gravação";
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return "não foi possível usar a pasta de arquivos temporários do sistema";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return "falha ao compactar a planilha (disco cheio ou arquivo inacessível)";
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return "os jogos não cabem numa planilha (limite de linhas ou de colunas)";
    default:
        return std::string("falha ao montar a planilha: ") + lxw_strerror(erro);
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

void escrever_planilha(const fs::path& arquivo, const fs::path& rascunho,
                       const std::vector<std::vector<int>>& jogos) {
    std::string nome = detalhe::texto_caminho(arquivo);
    std::string pasta_rascunho = detalhe::texto_caminho(rascunho);

    lxw_workbook_options opcoes{};
    // Rows go out in order, so the sheet can stream to disk instead of being held in memory.
    opcoes.constant_memory = LXW_TRUE;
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
    throw ErroGravacao(
        "não foi possível reler a planilha montada na pasta de arquivos temporários");
}

// A folder of the system's temporary area that is removed with everything in it.
class PastaDeRascunho {
public:
    std::error_code criar() {
        std::error_code erro;
        auto sistema = fs::temp_directory_path(erro);
        if (!erro) {
            erro = detalhe::sistema::criar_pasta_privada(sistema, caminho_);
        }
        return erro;
    }
    const fs::path& caminho() const { return caminho_; }
    ~PastaDeRascunho() {
        if (!caminho_.empty()) {
            std::error_code ignorado;
            fs::remove_all(caminho_, ignorado);
        }
    }

private:
    fs::path caminho_;
};

// The whole workbook in memory, so that a failure to build it never touches the target.
// libxlsxwriter opens its output by name; it does so in a folder only this user may enter,
// so no one can put a link at that name to send the workbook elsewhere.
std::string montar_planilha(const std::vector<std::vector<int>>& jogos) {
    PastaDeRascunho rascunho;
    if (auto erro = rascunho.criar()) {
        throw ErroGravacao(descrever_erro_planilha(LXW_ERROR_CREATING_TMPFILE) + ": " +
                           detalhe::descrever_erro(erro));
    }
    const fs::path arquivo = rascunho.caminho() / "planilha.xlsx";
    escrever_planilha(arquivo, rascunho.caminho(), jogos);
    return ler_inteiro(arquivo);
}

} // namespace

void salvar_xlsx(const fs::path& destino, const std::vector<std::vector<int>>& jogos) {
    detalhe::gravar_substituindo(destino, montar_planilha(jogos));
}

} // namespace quinzola
