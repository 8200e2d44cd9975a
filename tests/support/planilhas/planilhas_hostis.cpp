// The real service's shape and the hostile workbooks: built here so that the tests check what
// the reader makes of them and the benchmark measures what they cost.

#include "planilhas_teste.h"

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <variant>

namespace quinzola::teste {

namespace {

std::string letras_da_coluna(std::size_t coluna) {
    std::string letras;
    for (std::size_t n = coluna + 1; n > 0; n = (n - 1) / 26) {
        letras.insert(letras.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letras;
}

std::string escapar_xml(const std::string& texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
        case '&':
            saida += "&amp;";
            break;
        case '<':
            saida += "&lt;";
            break;
        case '>':
            saida += "&gt;";
            break;
        default:
            saida += c;
        }
    }
    return saida;
}

std::string numero_xml(double valor) {
    std::string texto = std::to_string(valor);
    // to_string gives six decimals; the sheet holds the shortest form Excel would write.
    if (texto.find('.') != std::string::npos) {
        while (texto.back() == '0') {
            texto.pop_back();
        }
        if (texto.back() == '.') {
            texto.pop_back();
        }
    }
    return texto;
}

} // namespace

std::vector<std::vector<Celula>> linhas_servico_real(std::size_t num_linhas) {
    constexpr std::size_t COLUNA_GANHADORES = 17;
    constexpr std::size_t COLUNA_CIDADES = 18;
    const char* cidades[] = {"SÃO PAULO/SP", "CURITIBA/PR", "CANAL ELETRONICO", "SALVADOR/BA"};
    auto linhas = linhas_oficiais(num_linhas);
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const auto ganhadores =
            static_cast<std::size_t>(std::get<double>(linhas[i][COLUNA_GANHADORES]));
        if (ganhadores < 2) {
            continue;
        }
        std::string texto;
        for (std::size_t g = 0; g < ganhadores; ++g) {
            if (g > 0) {
                texto += '\n';
            }
            texto += cidades[(i + g) % 4];
        }
        linhas[i][COLUNA_CIDADES] = texto;
    }
    return linhas;
}

std::string planilha_servico_real(std::size_t num_linhas) {
    std::vector<std::vector<Celula>> linhas;
    std::vector<Celula> cabecalho;
    for (auto& nome : cabecalho_oficial()) {
        cabecalho.emplace_back(std::move(nome));
    }
    const std::size_t largura = cabecalho.size();
    linhas.push_back(std::move(cabecalho));
    for (auto& linha : linhas_servico_real(num_linhas)) {
        linhas.push_back(std::move(linha));
    }

    std::unordered_map<std::string, std::size_t> indices;
    std::vector<const std::string*> textos;
    std::string dados;
    for (std::size_t l = 0; l < linhas.size(); ++l) {
        const std::string numero_linha = std::to_string(l + 1);
        dados += "<row r=\"" + numero_linha + "\" spans=\"1:" + std::to_string(largura) + "\">";
        for (std::size_t c = 0; c < linhas[l].size(); ++c) {
            const Celula& celula = linhas[l][c];
            const std::string ref = letras_da_coluna(c) + numero_linha;
            if (const auto* numero = std::get_if<double>(&celula)) {
                dados += "<c r=\"" + ref + "\" s=\"1\"><v>" + numero_xml(*numero) + "</v></c>";
            } else if (const auto* texto = std::get_if<std::string>(&celula)) {
                const auto [achado, novo] = indices.try_emplace(*texto, textos.size());
                if (novo) {
                    textos.push_back(&achado->first);
                }
                dados += "<c r=\"" + ref + "\" s=\"2\" t=\"s\"><v>" +
                         std::to_string(achado->second) + "</v></c>";
            }
        }
        dados += "</row>";
    }

    std::vector<std::string> itens_si;
    itens_si.reserve(textos.size());
    for (const std::string* texto : textos) {
        itens_si.push_back("<si><t xml:space=\"preserve\">" + escapar_xml(*texto) + "</t></si>");
    }
    auto partes = partes_minimas("", itens_si);
    trocar_parte(
        partes, "xl/worksheets/sheet1.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:)" +
            letras_da_coluna(largura - 1) +
            R"(1"/><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData>)" +
            dados + "</sheetData></worksheet>");
    return zip_de(partes);
}

std::string planilha_xfd1_a1200() {
    return pacote_minimo(
        R"(<row r="1"><c r="XFD1"><v>1</v></c></row><row r="1200"><c r="A1200"><v>1</v></c></row>)");
}

std::string planilha_elementos_vazios(std::size_t num_elementos) {
    std::string dados;
    dados.reserve(num_elementos * 4);
    for (std::size_t i = 0; i < num_elementos; ++i) {
        dados += "<a/>";
    }
    return pacote_minimo(dados);
}

std::string planilha_densa(std::size_t tamanho, std::size_t max_parte, std::size_t max_celulas) {
    constexpr std::size_t POR_LINHA = 1000;
    const std::string celula = "<c><v>1</v></c>";
    const std::string folga = folha_xml("");
    std::string dados;
    std::size_t celulas = 0;
    for (std::size_t r = 1;; ++r) {
        const std::string abre = "<row r=\"" + std::to_string(r) + "\">";
        const std::size_t linha = abre.size() + POR_LINHA * celula.size() + 6;
        if (folga.size() + dados.size() + linha > max_parte || celulas + POR_LINHA > max_celulas) {
            break;
        }
        dados += abre;
        for (std::size_t c = 0; c < POR_LINHA; ++c) {
            dados += celula;
        }
        dados += "</row>";
        celulas += POR_LINHA;
    }
    auto partes = partes_minimas(dados);
    std::size_t usado = 0;
    for (const auto& [nome, conteudo] : partes) {
        usado += nome.size() * 2 + conteudo.size() + 100;
    }
    // Empty items fill the rest: the densest a shared-string table gets.
    const std::string item = "<si/>";
    const std::size_t resto = tamanho > usado + 200 ? tamanho - usado - 200 : 0;
    const std::size_t num_itens = std::min(resto, max_parte - 200) / item.size();
    std::string textos =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    textos.reserve(num_itens * item.size() + 100);
    for (std::size_t i = 0; i < num_itens; ++i) {
        textos += item;
    }
    textos += "</sst>";
    partes.emplace_back("xl/sharedStrings.xml", std::move(textos));
    return zip_de(partes, false);
}

std::string planilha_pior_caso(std::size_t tamanho, std::size_t max_parte,
                               std::size_t max_celulas) {
    constexpr std::size_t POR_LINHA = 1000;
    const std::string longo(32 * 1024, 'x');
    std::string textos =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" +
        longo + "</t></si><si><t>";
    textos.append(max_parte - textos.size() - 1024, 'y');
    textos += "</t></si></sst>";

    // Each copy of the long text costs its length and a heap block.
    const std::size_t com_texto = max_parte / (longo.size() + 64);
    const std::string celula_texto = R"(<c t="s"><v>0</v></c>)";
    const std::string celula = "<c><v>1</v></c>";
    const std::string folga = folha_xml("");
    std::string dados;
    std::size_t celulas = 0;
    for (std::size_t r = 1;; ++r) {
        const std::string abre = "<row r=\"" + std::to_string(r) + "\">";
        const std::size_t linha = abre.size() + POR_LINHA * celula_texto.size() + 6;
        if (folga.size() + dados.size() + linha > max_parte || celulas + POR_LINHA > max_celulas) {
            break;
        }
        dados += abre;
        for (std::size_t c = 0; c < POR_LINHA; ++c, ++celulas) {
            dados += r > 1 && celulas < com_texto + POR_LINHA ? celula_texto : celula;
        }
        dados += "</row>";
    }
    auto partes = partes_minimas(dados);
    partes.emplace_back("xl/sharedStrings.xml", std::move(textos));
    const std::size_t sem_enchimento = zip_de(partes).size();
    if (tamanho > sem_enchimento + 1024) {
        std::mt19937 motor(7);
        std::string enchimento(tamanho - sem_enchimento - 1024, '\0');
        for (char& c : enchimento) {
            c = static_cast<char>(motor() & 0xFFu);
        }
        partes.emplace_back("docProps/enchimento.bin", std::move(enchimento));
    }
    return zip_de(partes);
}

std::string planilha_numeros_enormes(std::size_t colunas, std::size_t linhas) {
    std::string dados = "<row r=\"1\">";
    for (std::size_t c = 0; c < colunas; ++c) {
        dados += "<c t=\"inlineStr\"><is><t>Bola" + std::to_string(c + 1) + "</t></is></c>";
    }
    dados += "</row>";
    std::string linha;
    for (std::size_t c = 0; c < colunas; ++c) {
        linha += "<c><v>" + std::to_string(12 + c) + "e300</v></c>";
    }
    dados.reserve(dados.size() + linhas * (linha.size() + 11));
    for (std::size_t r = 0; r < linhas; ++r) {
        dados += "<row>" + linha + "</row>";
    }
    return pacote_minimo(dados);
}

std::string planilha_linha_sem_referencias(std::size_t celulas) {
    std::string dados = "<row r=\"1\"><c t=\"inlineStr\"><is><t>Bola1</t></is></c></row><row>";
    dados.reserve(dados.size() + celulas * 15 + 6);
    for (std::size_t c = 0; c < celulas; ++c) {
        dados += "<c><v>7</v></c>";
    }
    dados += "</row>";
    return pacote_minimo(dados);
}

std::string planilha_cabecalho_bola_longo(std::size_t colunas, std::size_t comprimento) {
    std::string dados = "<row r=\"1\">";
    dados.reserve(colunas * 24 + 20);
    for (std::size_t c = 0; c < colunas; ++c) {
        dados += "<c t=\"s\"><v>0</v></c>";
    }
    dados += "</row>";
    std::string nome = "bola";
    nome.resize(std::max<std::size_t>(comprimento, nome.size()), 'x');
    return pacote_minimo(dados, std::vector<std::string>{"<si><t>" + nome + "</t></si>"});
}

std::string planilha_larga_distintos(std::size_t colunas, std::size_t linhas) {
    std::string dados = "<row r=\"1\">";
    for (std::size_t c = 0; c < colunas; ++c) {
        dados += "<c t=\"inlineStr\"><is><t>bola</t></is></c>";
    }
    dados += "</row>";
    std::size_t valor = 1000;
    for (std::size_t r = 0; r < linhas; ++r) {
        dados += "<row>";
        for (std::size_t c = 0; c < colunas; ++c) {
            dados += "<c><v>" + std::to_string(valor++) + "</v></c>";
        }
        dados += "</row>";
    }
    return pacote_minimo(dados);
}

} // namespace quinzola::teste
