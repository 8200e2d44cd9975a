#include "xlsx_relacoes.h"

#include "xlsx_comum.h"
#include "xlsx_textos.h"
#include "xlsx_xml.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quinzola::xlsx {

namespace {

struct Relacao {
    std::string tipo;
    // As written, resolved only for the relationship the reader picks: a hostile package can name
    // a long source folder, and resolving every entry against it would multiply its size.
    std::string alvo;
};

// The only kinds of relationship the reader follows; the rest are not kept.
bool tipo_util(std::string_view tipo) {
    return termina_com(tipo, "/officeDocument") || termina_com(tipo, "/worksheet") ||
           termina_com(tipo, "/sharedStrings");
}

using Relacoes = std::unordered_map<std::string, Relacao>;

std::string decodificar_porcentos(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '%' && i + 2 < texto.size() && eh_hex(texto[i + 1]) &&
            eh_hex(texto[i + 2])) {
            saida += static_cast<char>(valor_hex(texto[i + 1]) * 16 + valor_hex(texto[i + 2]));
            i += 2;
        } else {
            saida += texto[i];
        }
    }
    return saida;
}

// A relationship's target against the folder of its source part; a leading '/' means the root.
std::string resolver_alvo(std::string_view pasta, std::string_view alvo) {
    std::string bruto = decodificar_porcentos(alvo);
    std::replace(bruto.begin(), bruto.end(), '\\', '/');
    std::string completo =
        !bruto.empty() && bruto.front() == '/' ? bruto : std::string(pasta) + bruto;
    std::vector<std::string_view> partes;
    std::size_t inicio = 0;
    while (inicio <= completo.size()) {
        std::size_t fim = completo.find('/', inicio);
        if (fim == std::string::npos) {
            fim = completo.size();
        }
        const std::string_view segmento(completo.data() + inicio, fim - inicio);
        if (segmento == "..") {
            if (!partes.empty()) {
                partes.pop_back();
            }
        } else if (!segmento.empty() && segmento != ".") {
            partes.push_back(segmento);
        }
        inicio = fim + 1;
    }
    std::string saida;
    for (const auto parte : partes) {
        if (!saida.empty()) {
            saida += '/';
        }
        saida += parte;
    }
    return saida;
}

std::string pasta_de(std::string_view parte) {
    const auto barra = parte.rfind('/');
    return barra == std::string_view::npos ? std::string()
                                           : std::string(parte.substr(0, barra + 1));
}

std::string relacoes_de(std::string_view parte) {
    const auto barra = parte.rfind('/');
    const std::string_view arquivo =
        barra == std::string_view::npos ? parte : parte.substr(barra + 1);
    return pasta_de(parte) + "_rels/" + std::string(arquivo) + ".rels";
}

// The <Relationship> children of the root that the reader may follow; external targets are no
// parts of the package. A package has no more parts than MAX_PARTES_PACOTE, so more
// relationships than that are refused rather than held.
Relacoes ler_relacoes(Parte texto, std::string_view nome, const Parada& parada) {
    LeitorXml xml(texto, nome, parada);
    Relacoes relacoes;
    std::size_t vistas = 0;
    for (auto evento = xml.proximo(); evento != LeitorXml::Evento::FIM_DO_DOCUMENTO;
         evento = xml.proximo()) {
        if (evento != LeitorXml::Evento::INICIO || xml.profundidade() != 2) {
            continue;
        }
        if (xml.nome() == "Relationship") {
            if (++vistas > MAX_PARTES_PACOTE) {
                invalida(textos::relacoes_demais(nome));
            }
            const std::string_view* modo = xml.atributo("TargetMode");
            const std::string_view* tipo = xml.atributo("Type");
            if ((modo == nullptr || !iguais_sem_caixa(*modo, "External")) && tipo != nullptr &&
                tipo_util(*tipo)) {
                const std::string_view* id = xml.atributo("Id");
                const std::string_view* alvo = xml.atributo("Target");
                relacoes.try_emplace(
                    std::string(id ? *id : std::string_view()),
                    Relacao{std::string(*tipo), std::string(alvo ? *alvo : std::string_view())});
            }
        }
        xml.pular_elemento();
    }
    return relacoes;
}

// Of several relationships of one type, the lowest id, so the choice does not depend on hashing.
const Relacao* relacao_do_tipo(const Relacoes& relacoes, std::string_view sufixo) {
    const std::string* menor_id = nullptr;
    const Relacao* escolhida = nullptr;
    for (const auto& [id, relacao] : relacoes) {
        if (termina_com(relacao.tipo, sufixo) && (menor_id == nullptr || id < *menor_id)) {
            menor_id = &id;
            escolhida = &relacao;
        }
    }
    return escolhida;
}

// The relationship id of a <sheet>: its attribute "id" in the relationships namespace, r:id.
const std::string_view* id_da_folha(const LeitorXml& xml) {
    for (const auto& [nome, valor] : xml.atributos()) {
        const auto dois_pontos = nome.find(':');
        if (dois_pontos != std::string_view::npos && nome.substr(dois_pontos + 1) == "id") {
            return &valor;
        }
    }
    return nullptr;
}

// The first worksheet among the <sheet> children of the workbook's first <sheets>.
std::string primeira_folha(Parte texto, std::string_view nome, const Relacoes& relacoes,
                           std::string_view pasta, const Parada& parada) {
    LeitorXml xml(texto, nome, parada);
    std::string escolhida;
    bool folhas_vistas = false;
    for (auto evento = xml.proximo(); evento != LeitorXml::Evento::FIM_DO_DOCUMENTO;
         evento = xml.proximo()) {
        if (evento != LeitorXml::Evento::INICIO || xml.profundidade() != 2) {
            continue;
        }
        if (xml.nome() != "sheets" || folhas_vistas) {
            xml.pular_elemento();
            continue;
        }
        folhas_vistas = true;
        for (evento = xml.proximo(); xml.profundidade() >= 2; evento = xml.proximo()) {
            if (evento != LeitorXml::Evento::INICIO) {
                continue;
            }
            if (escolhida.empty() && xml.nome() == "sheet") {
                if (const std::string_view* id = id_da_folha(xml)) {
                    const auto achada = relacoes.find(std::string(*id));
                    if (achada != relacoes.end() &&
                        termina_com(achada->second.tipo, "/worksheet")) {
                        escolhida = resolver_alvo(pasta, achada->second.alvo);
                    }
                }
            }
            xml.pular_elemento();
        }
    }
    return escolhida;
}

} // namespace

PartesDoLivro localizar_partes(Pacote& pacote, std::size_t max_parte, const Parada& parada) {
    std::string parte_livro = "xl/workbook.xml";
    if (auto texto = pacote.ler("_rels/.rels", max_parte, parada)) {
        const auto relacoes = ler_relacoes(std::move(*texto), "_rels/.rels", parada);
        if (const Relacao* r = relacao_do_tipo(relacoes, "/officeDocument")) {
            parte_livro = resolver_alvo("", r->alvo);
        }
    }
    auto texto_livro = pacote.ler(parte_livro, max_parte, parada);
    if (!texto_livro) {
        invalida(textos::parte_ausente(parte_livro));
    }
    const std::string parte_relacoes = relacoes_de(parte_livro);
    auto texto_relacoes = pacote.ler(parte_relacoes, max_parte, parada);
    if (!texto_relacoes) {
        invalida(textos::parte_ausente(parte_relacoes));
    }
    const auto relacoes = ler_relacoes(std::move(*texto_relacoes), parte_relacoes, parada);
    const std::string pasta_livro = pasta_de(parte_livro);

    PartesDoLivro partes;
    partes.folha =
        primeira_folha(std::move(*texto_livro), parte_livro, relacoes, pasta_livro, parada);
    if (partes.folha.empty()) {
        invalida(textos::SEM_FOLHA);
    }
    const Relacao* r = relacao_do_tipo(relacoes, "/sharedStrings");
    partes.textos = r ? resolver_alvo(pasta_livro, r->alvo) : pasta_livro + "sharedStrings.xml";
    return partes;
}

} // namespace quinzola::xlsx
