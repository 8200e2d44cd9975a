#include "xlsx_celulas.h"

#include "history/numeros.h"
#include "history/xlsx/leitor_xlsx.h"
#include "xlsx_comum.h"
#include "xlsx_textos.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace quinzola::xlsx {

using Evento = LeitorXml::Evento;

void anexar_texto(LeitorXml& xml, std::string& saida) {
    const std::size_t profundidade = xml.profundidade();
    for (;;) {
        const Evento evento = xml.proximo();
        if (evento == Evento::TEXTO) {
            saida.append(xml.texto());
        } else if (evento == Evento::INICIO) {
            xml.pular_elemento();
        } else if (xml.profundidade() < profundidade) {
            return;
        }
    }
}

void anexar_texto_rico(LeitorXml& xml, std::string& saida) {
    const std::size_t profundidade = xml.profundidade();
    const std::size_t desde = saida.size();
    while (xml.proximo_filho(profundidade)) {
        if (xml.nome() == "t") {
            anexar_texto(xml, saida);
        } else if (xml.nome() == "r") {
            while (xml.proximo_filho(profundidade + 1)) {
                if (xml.nome() == "t") {
                    anexar_texto(xml, saida);
                } else {
                    xml.pular_elemento();
                }
            }
        } else {
            xml.pular_elemento();
        }
    }
    decodificar_escapes(saida, desde);
    if (saida.size() - desde >= TEXTO_LONGO_XML) {
        xml.parada().verificar(EtapaCarga::LEITURA);
    }
}

TextosCompartilhados ler_textos_compartilhados(Parte texto, std::string_view nome,
                                               const Parada& parada, bool atalhos) {
    LeitorXml xml(texto, nome, parada, atalhos);
    TextosCompartilhados textos;
    for (;;) {
        std::string_view simples;
        // Inside the root, the usual <si><t>...</t></si> is read at once.
        if (xml.profundidade() == 1 && xml.item_simples(simples)) {
            const std::size_t desde = textos.dados_.size();
            textos.dados_.append(simples);
            decodificar_escapes(textos.dados_, desde);
        } else {
            const Evento evento = xml.proximo();
            if (evento == Evento::FIM_DO_DOCUMENTO) {
                break;
            }
            if (evento != Evento::INICIO || xml.profundidade() != 2) {
                continue;
            }
            if (xml.nome() != "si") {
                xml.pular_elemento();
                continue;
            }
            anexar_texto_rico(xml, textos.dados_);
        }
        // The texts come from a part no larger than max_parte; this guards the offsets' width.
        if (textos.dados_.size() > std::numeric_limits<std::uint32_t>::max()) {
            invalida(textos::TEXTOS_GRANDES_DEMAIS);
        }
        textos.fins_.push_back(static_cast<std::uint32_t>(textos.dados_.size()));
    }
    textos.fins_.shrink_to_fit();
    return textos;
}

void decodificar_escapes(std::string& texto, std::size_t desde) {
    if (texto.find("_x", desde) == std::string::npos) {
        return;
    }
    const auto escape_em = [&](std::size_t i) {
        return i + 6 < texto.size() && texto[i] == '_' && texto[i + 1] == 'x' &&
               eh_hex(texto[i + 2]) && eh_hex(texto[i + 3]) && eh_hex(texto[i + 4]) &&
               eh_hex(texto[i + 5]) && texto[i + 6] == '_';
    };
    const auto valor_em = [&](std::size_t i) {
        char32_t v = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            v = v * 16 + valor_hex(texto[k]);
        }
        return v;
    };
    // Seven bytes of escape never decode to more than three, nor a pair to more than four, so
    // the text is rewritten over itself.
    std::size_t w = desde;
    std::size_t i = desde;
    while (i < texto.size()) {
        if (!escape_em(i)) {
            texto[w++] = texto[i++];
            continue;
        }
        char32_t cp = valor_em(i);
        i += 7;
        if (cp >= 0xD800 && cp <= 0xDBFF && escape_em(i)) {
            const char32_t baixo = valor_em(i);
            if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
                i += 7;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        w += escrever_utf8(cp, texto.data() + w);
    }
    texto.resize(w);
}

std::optional<std::size_t> ler_indice(std::string_view texto, std::size_t maximo) {
    std::size_t i = 0;
    while (i < texto.size() && texto[i] == ' ') {
        ++i;
    }
    if (i == texto.size() || !eh_digito(texto[i])) {
        return std::nullopt;
    }
    std::size_t valor = 0;
    for (; i < texto.size() && eh_digito(texto[i]); ++i) {
        valor = valor * 10 + static_cast<std::size_t>(texto[i] - '0');
        if (valor > maximo) {
            return std::nullopt;
        }
    }
    while (i < texto.size() && texto[i] == ' ') {
        ++i;
    }
    if (i != texto.size()) {
        return std::nullopt;
    }
    return valor;
}

bool coluna_da_referencia(std::string_view ref, std::size_t& coluna) {
    // A letter is any case of A to Z.
    const char* p = ref.data();
    const char* const fim = p + ref.size();
    const char* const letras = p;
    std::size_t lida = 0;
    for (; p < fim; ++p) {
        const unsigned letra = (static_cast<unsigned char>(*p) | 0x20u) - unsigned{'a'};
        if (letra >= 26) {
            break;
        }
        if (p - letras == 3) {
            return false;
        }
        lida = lida * 26 + letra + 1;
    }
    if (p == letras || lida > MAX_COLUNAS_PLANILHA) {
        return false;
    }
    const char* const digitos = p;
    std::size_t linha = 0;
    for (; p < fim; ++p) {
        const unsigned digito = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digito >= 10) {
            break;
        }
        if (p - digitos == 7) {
            return false;
        }
        linha = linha * 10 + digito;
    }
    if (p == digitos || p != fim || linha == 0 || linha > MAX_LINHAS_PLANILHA) {
        return false;
    }
    coluna = lida - 1;
    return true;
}

namespace {

void numero_ou_texto(std::string_view v, Celula& destino) {
    const auto numero = ler_decimal(v);
    if (numero && std::isfinite(*numero)) {
        destino = *numero;
    } else {
        destino.emplace<std::string>(v);
    }
}

// Whole numbers of up to 15 digits, the most common cell, read without the general parser;
// the value is the one ler_decimal would give.
std::optional<double> inteiro_curto(std::string_view v) {
    const bool negativo = !v.empty() && v.front() == '-';
    if (negativo) {
        v.remove_prefix(1);
    }
    if (v.empty() || v.size() > 15) {
        return std::nullopt;
    }
    std::int64_t valor = 0;
    for (const char c : v) {
        if (!eh_digito(c)) {
            return std::nullopt;
        }
        valor = valor * 10 + (c - '0');
    }
    return negativo ? -static_cast<double>(valor) : static_cast<double>(valor);
}

} // namespace

void escrever_valor(const ConteudoCelula& conteudo, const TextosCompartilhados& textos,
                    Celula& destino) {
    const std::string_view tipo = conteudo.tipo;
    const std::string_view valor = conteudo.v;
    // The two usual kinds first: a number, and a shared string.
    if (tipo.empty() || tipo == "n") {
        if (conteudo.inteiro >= 0) {
            destino = static_cast<double>(conteudo.inteiro);
        } else if (const auto inteiro = inteiro_curto(valor)) {
            destino = *inteiro;
        } else {
            numero_ou_texto(valor, destino);
        }
        return;
    }
    if (tipo == "s") {
        const auto indice =
            conteudo.inteiro >= 0
                ? std::optional<std::size_t>(static_cast<std::size_t>(conteudo.inteiro))
                : ler_indice(valor, textos.size());
        if (!indice || *indice >= textos.size()) {
            invalida(textos::INDICE_DE_TEXTO_INVALIDO);
        }
        destino.emplace<std::string>(textos[*indice]);
        return;
    }
    if (conteudo.tem_is && tipo == "inlineStr") {
        destino.emplace<std::string>(conteudo.is);
        return;
    }
    if (tipo == "str") {
        decodificar_escapes(destino.emplace<std::string>(valor));
        return;
    }
    if (tipo == "b") {
        if (iguais_sem_caixa(valor, "true")) {
            destino = 1.0;
        } else if (iguais_sem_caixa(valor, "false")) {
            destino = 0.0;
        } else if (const auto numero = ler_decimal(valor)) {
            destino = *numero != 0.0 ? 1.0 : 0.0;
        } else {
            destino.emplace<std::string>(valor);
        }
        return;
    }
    if (!tipo.empty() && (tipo.front() == 'e' || tipo.front() == 'd' || tipo.front() == 'i')) {
        // Errors ("#DIV/0!"), ISO dates and an inline string without <is> stay as their text.
        destino.emplace<std::string>(valor);
        return;
    }
    numero_ou_texto(valor, destino);
}

std::string nome_de_coluna(Celula celula) {
    if (auto* texto = std::get_if<std::string>(&celula)) {
        return std::move(*texto);
    }
    if (const auto* numero = std::get_if<double>(&celula)) {
        if (std::trunc(*numero) == *numero && std::fabs(*numero) < 1e16) {
            return texto_inteiro(*numero);
        }
        char buffer[64];
        const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, *numero);
        return erro == std::errc() ? std::string(buffer, fim) : std::string();
    }
    return {};
}

} // namespace quinzola::xlsx
