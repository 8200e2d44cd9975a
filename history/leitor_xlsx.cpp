#include "leitor_xlsx.h"

#include "fonte_resultados.h"

namespace quinzola {

TabelaHistorico ler_planilha(std::string_view, std::size_t) {
    throw ErroFonte("leitor de planilhas ainda não disponível");
}

void rotular_por_concurso(TabelaHistorico&) {}

} // namespace quinzola
