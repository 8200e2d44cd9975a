#include "exportar.h"
#include "gravacao_segura.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace quinzola {

namespace {

constexpr const char* nome_da_folha = "Sheet1";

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

std::optional<std::string> escrever_planilha(const fs::path& arquivo,
                                             const std::vector<std::vector<int>>& jogos) {
    // The library's own scratch files go to the system's temporary folder, not next to the target.
    std::error_code ignorado;
    std::string pasta_rascunho = detalhe::texto_caminho(fs::temp_directory_path(ignorado));
    std::string nome = detalhe::texto_caminho(arquivo);

    lxw_workbook_options opcoes{};
    // Rows go out in order, so the sheet can stream to disk instead of being held in memory.
    opcoes.constant_memory = LXW_TRUE;
    opcoes.tmpdir = ignorado || pasta_rascunho.empty() ? nullptr : pasta_rascunho.data();
    opcoes.use_zip64 = LXW_FALSE;

    lxw_workbook* livro = workbook_new_opt(nome.c_str(), &opcoes);
    if (!livro) {
        return descrever_erro_planilha(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    lxw_worksheet* folha = workbook_add_worksheet(livro, nome_da_folha);
    lxw_error erro = folha ? preencher(folha, jogos) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_error erro_fechar = workbook_close(livro);
    if (erro != LXW_NO_ERROR) {
        return descrever_erro_planilha(erro);
    }
    if (erro_fechar != LXW_NO_ERROR) {
        return descrever_erro_planilha(erro_fechar);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> salvar_xlsx(const fs::path& destino,
                                       const std::vector<std::vector<int>>& jogos) {
    try {
        return detalhe::gravar_substituindo(destino, [&](std::FILE*, const fs::path& temporario) {
            return escrever_planilha(temporario, jogos);
        });
    } catch (...) {
        return "falha inesperada ao gravar a planilha";
    }
}

} // namespace quinzola
