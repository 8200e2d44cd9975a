#include "xlsx_tabela.h"

#include "history/xlsx/leitor_xlsx.h"
#include "xlsx_comum.h"
#include "xlsx_textos.h"
#include "xlsx_xml.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace quinzola::xlsx {

namespace {

using Evento = LeitorXml::Evento;

// Rows widened between checks of the stop request when the table is finished.
constexpr std::size_t LINHAS_POR_VERIFICACAO = 256;

// Texts this short live inside the cell itself (the small-string buffer); longer ones take
// their length and a heap block besides.
constexpr std::size_t TEXTO_NA_CELULA = 15;
constexpr std::size_t CUSTO_BLOCO = 32;

class MontagemTabela {
public:
    MontagemTabela(const TextosCompartilhados& textos, std::size_t max_celulas,
                   std::size_t max_texto, const Parada& parada)
        : textos_(textos), max_celulas_(max_celulas), max_texto_(max_texto), parada_(parada) {}

    // After the inicio of <sheetData>: every <row> up to its fim.
    void ler_dados(LeitorXml& xml) {
        const std::size_t pai = xml.profundidade();
        std::size_t linha_anterior = 0;
        while (xml.proximo_filho(pai)) {
            if (xml.nome() != "row") {
                xml.pular_elemento();
                continue;
            }
            std::size_t numero = linha_anterior + 1;
            if (const std::string_view* r = xml.atributo("r")) {
                const auto lido = ler_indice(*r, MAX_LINHAS_PLANILHA);
                if (!lido || *lido == 0) {
                    invalida(textos::linha_invalida(*r));
                }
                numero = *lido;
            }
            if (numero > MAX_LINHAS_PLANILHA) {
                invalida(textos::LINHAS_DEMAIS);
            }
            linha_anterior = numero;
            ler_linha(xml, linha_destino(numero));
        }
    }

    TabelaHistorico concluir() {
        while (!linhas_.empty() && linhas_.back().empty()) {
            linhas_.pop_back();
        }
        std::size_t largura = cabecalho_.size();
        for (const auto& linha : linhas_) {
            largura = std::max(largura, linha.size());
        }
        verificar_tamanho(linhas_.size() + 1, largura);
        TabelaHistorico tabela;
        tabela.colunas.reserve(largura);
        cabecalho_.resize(largura);
        // Moved, not copied: a header of long names would otherwise be held twice.
        for (auto& celula : cabecalho_) {
            tabela.colunas.push_back(nome_de_coluna(std::move(celula)));
        }
        std::vector<Celula>().swap(cabecalho_);
        // Every row of the table is as wide as the header; the grid was held to max_celulas.
        for (std::size_t r = 0; r < linhas_.size(); ++r) {
            if (r % LINHAS_POR_VERIFICACAO == 0) {
                parada_.verificar(EtapaCarga::LEITURA);
            }
            linhas_[r].resize(largura);
        }
        tabela.linhas = std::move(linhas_);
        return tabela;
    }

private:
    std::vector<Celula>& linha_destino(std::size_t numero) {
        if (numero == 1) {
            return cabecalho_;
        }
        const std::size_t indice = numero - 2;
        if (indice >= linhas_.size()) {
            verificar_tamanho(indice + 2, largura_);
            linhas_.resize(indice + 1);
        }
        return linhas_[indice];
    }

    // Checked before each growth, so neither the rows nor the width pass the cell limit.
    void verificar_tamanho(std::size_t linhas, std::size_t largura) const {
        if (largura > 0 && linhas > max_celulas_ / largura) {
            invalida(textos::celulas_demais(max_celulas_));
        }
    }

    // After the inicio of <c>: its type and reference, and the text of its <v> and <is>.
    void ler_conteudo(LeitorXml& xml, ConteudoCelula& conteudo) {
        const std::size_t profundidade = xml.profundidade();
        while (xml.proximo_filho(profundidade)) {
            if (xml.nome() == "v") {
                // Nearly always one run of text, kept where it lies in the part.
                conteudo.tem_v = true;
                conteudo.v = {};
                bool composto = false;
                for (;;) {
                    const Evento dentro = xml.proximo();
                    if (dentro == Evento::FIM && xml.profundidade() == profundidade) {
                        break;
                    }
                    if (dentro == Evento::INICIO) {
                        xml.pular_elemento();
                    } else if (dentro == Evento::TEXTO) {
                        if (!composto && conteudo.v.empty()) {
                            conteudo.v = xml.texto();
                            continue;
                        }
                        if (!composto) {
                            v_composto_.assign(conteudo.v);
                            composto = true;
                        }
                        v_composto_.append(xml.texto());
                        conteudo.v = v_composto_;
                    }
                }
            } else if (xml.nome() == "is") {
                conteudo.tem_is = true;
                is_texto_.clear();
                anexar_texto_rico(xml, is_texto_);
                conteudo.is = is_texto_;
            } else {
                xml.pular_elemento();
            }
        }
    }

    // After the inicio of <row>: its cells up to its fim, the usual ones read at once.
    void ler_linha(LeitorXml& xml, std::vector<Celula>& destino) {
        const std::size_t pai = xml.profundidade();
        std::optional<std::size_t> anterior;
        // Made once: celula_simples sets what it reads.
        LeitorXml::CelulaSimples simples;
        for (;;) {
            if (xml.celula_simples(simples)) {
                const std::size_t coluna =
                    coluna_da_celula(anterior, simples.tem_r ? &simples.r : nullptr);
                guardar(destino, coluna, simples.conteudo);
                continue;
            }
            if (!xml.proximo_filho(pai)) {
                return;
            }
            if (xml.nome() != "c") {
                xml.pular_elemento();
                continue;
            }
            ConteudoCelula conteudo;
            if (const std::string_view* t = xml.atributo("t")) {
                conteudo.tipo = *t;
            }
            const std::size_t coluna = coluna_da_celula(anterior, xml.atributo("r"));
            ler_conteudo(xml, conteudo);
            guardar(destino, coluna, conteudo);
        }
    }

    // A cell's column: its reference's, or the one after the row's cell before.
    static std::size_t coluna_da_celula(std::optional<std::size_t>& anterior,
                                        const std::string_view* r) {
        std::size_t coluna = anterior ? *anterior + 1 : 0;
        if (r != nullptr && !coluna_da_referencia(*r, coluna)) {
            invalida(textos::referencia_invalida(*r));
        }
        if (coluna >= MAX_COLUNAS_PLANILHA) {
            invalida(textos::COLUNAS_DEMAIS);
        }
        anterior = coluna;
        return coluna;
    }

    // A cell's value into its place in the row; a cell without one widens nothing.
    void guardar(std::vector<Celula>& destino, std::size_t coluna, const ConteudoCelula& conteudo) {
        if (!tem_valor(conteudo)) {
            return;
        }
        if (coluna >= destino.size()) {
            if (coluna + 1 > largura_) {
                verificar_tamanho(linhas_.size() + 1, coluna + 1);
                largura_ = coluna + 1;
            }
            // One block per row in the usual case, all rows being as wide; a row that keeps
            // widening (cells without references) grows by doubling, not a cell at a time.
            if (destino.capacity() < largura_) {
                destino.reserve(std::max(largura_, 2 * destino.capacity()));
            }
            if (coluna == destino.size()) {
                destino.emplace_back();
            } else {
                destino.resize(coluna + 1);
            }
        }
        Celula& celula = destino[coluna];
        escrever_valor(conteudo, textos_, celula);
        if (const auto* texto = std::get_if<std::string>(&celula)) {
            if (texto->size() > TEXTO_NA_CELULA) {
                texto_total_ += texto->size() + CUSTO_BLOCO;
            }
            if (texto_total_ > max_texto_) {
                invalida(textos::textos_longos_demais(max_texto_));
            }
        }
    }

    const TextosCompartilhados& textos_;
    const std::size_t max_celulas_;
    const std::size_t max_texto_;
    const Parada& parada_;
    std::size_t texto_total_ = 0;
    std::vector<Celula> cabecalho_;
    std::vector<std::vector<Celula>> linhas_;
    // Widest row so far.
    std::size_t largura_ = 0;
    std::string v_composto_;
    std::string is_texto_;
};

} // namespace

TabelaHistorico montar_tabela(Parte texto, std::string_view nome,
                              const TextosCompartilhados& textos, std::size_t max_celulas,
                              std::size_t max_texto, const Parada& parada, bool atalhos) {
    LeitorXml xml(texto, nome, parada, atalhos);
    Evento evento = xml.proximo();
    if (evento != Evento::INICIO || xml.nome() != "worksheet") {
        invalida(textos::nao_e_folha(nome));
    }
    MontagemTabela montagem(textos, max_celulas, max_texto, parada);
    bool dados_lidos = false;
    for (evento = xml.proximo(); evento != Evento::FIM_DO_DOCUMENTO; evento = xml.proximo()) {
        if (evento != Evento::INICIO) {
            continue;
        }
        // Only the first <sheetData> holds the cells.
        if (xml.nome() == "sheetData" && !dados_lidos) {
            dados_lidos = true;
            montagem.ler_dados(xml);
        } else {
            xml.pular_elemento();
        }
    }
    return montagem.concluir();
}

} // namespace quinzola::xlsx
