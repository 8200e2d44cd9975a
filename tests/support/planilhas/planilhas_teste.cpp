#include "planilhas_teste.h"

#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace quinzola::teste {

namespace {

constexpr const char* TIPOS_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
</Types>)";

constexpr const char* RELS_RAIZ_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";

constexpr const char* LIVRO_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Resultados" sheetId="1" r:id="rId1"/></sheets>
</workbook>)";

constexpr const char* RELS_LIVRO_XML =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)";

std::string ler_e_apagar(const std::string& caminho) {
    std::string bytes = ler_arquivo(caminho);
    std::error_code ignorado;
    std::filesystem::remove(caminho, ignorado);
    return bytes;
}

zipFile abrir_zip(const std::string& caminho) {
    zipFile zip = zipOpen64(caminho.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("zipOpen64 falhou: " + caminho);
    }
    return zip;
}

void fechar_zip(zipFile zip) {
    if (zipClose(zip, nullptr) != ZIP_OK) {
        throw std::runtime_error("zipClose falhou");
    }
}

} // namespace

std::string ler_arquivo(const std::string& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    if (!entrada) {
        throw std::runtime_error("não abriu " + caminho);
    }
    return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
}

std::string caminho_temporario(std::string_view final) {
    static std::atomic<unsigned> contador{0};
    const auto nome = "quinzola_teste_" + std::to_string(::getpid()) + "_" +
                      std::to_string(contador++) + std::string(final);
    return (std::filesystem::temp_directory_path() / nome).string();
}

std::string zip_de(const Partes& partes, bool comprimir) {
    const std::string caminho = caminho_temporario(".zip");
    zipFile zip = abrir_zip(caminho);
    for (const auto& [nome, conteudo] : partes) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zip, nome.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  comprimir ? Z_DEFLATED : 0, comprimir ? Z_DEFAULT_COMPRESSION : 0,
                                  0) != ZIP_OK ||
            zipWriteInFileInZip(zip, conteudo.data(), static_cast<unsigned>(conteudo.size())) !=
                ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("não escreveu a parte " + nome);
        }
    }
    fechar_zip(zip);
    return ler_e_apagar(caminho);
}

std::string zip_com_tamanho_falso(const std::string& nome, const std::string& conteudo,
                                  std::size_t tamanho_declarado) {
    // Raw deflate (no zlib header), as a zip entry holds it.
    z_stream fluxo{};
    if (deflateInit2(&fluxo, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 falhou");
    }
    std::string comprimido(deflateBound(&fluxo, conteudo.size()), '\0');
    fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(conteudo.data()));
    fluxo.avail_in = static_cast<uInt>(conteudo.size());
    fluxo.next_out = reinterpret_cast<Bytef*>(comprimido.data());
    fluxo.avail_out = static_cast<uInt>(comprimido.size());
    const int estado = deflate(&fluxo, Z_FINISH);
    comprimido.resize(fluxo.total_out);
    deflateEnd(&fluxo);
    if (estado != Z_STREAM_END) {
        throw std::runtime_error("deflate falhou");
    }
    const std::size_t n = std::min(tamanho_declarado, conteudo.size());
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(conteudo.data()), static_cast<uInt>(n));

    const std::string caminho = caminho_temporario(".zip");
    zipFile zip = abrir_zip(caminho);
    zip_fileinfo info{};
    if (zipOpenNewFileInZip2_64(zip, nome.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_BEST_COMPRESSION, 1, 0) != ZIP_OK ||
        zipWriteInFileInZip(zip, comprimido.data(), static_cast<unsigned>(comprimido.size())) !=
            ZIP_OK ||
        zipCloseFileInZipRaw64(zip, tamanho_declarado, crc) != ZIP_OK) {
        zipClose(zip, nullptr);
        throw std::runtime_error("não escreveu a parte " + nome);
    }
    fechar_zip(zip);
    return ler_e_apagar(caminho);
}

std::string folha_xml(std::string_view dados) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetData>)";
    xml.append(dados);
    xml += "</sheetData></worksheet>";
    return xml;
}

std::string textos_xml(const std::vector<std::string>& itens_si) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
        std::to_string(itens_si.size()) + R"(" uniqueCount=")" + std::to_string(itens_si.size()) +
        "\">";
    for (const auto& si : itens_si) {
        xml += si;
    }
    xml += "</sst>";
    return xml;
}

Partes partes_minimas(std::string_view dados,
                      const std::optional<std::vector<std::string>>& itens_si) {
    Partes partes{
        {"[Content_Types].xml", TIPOS_XML},
        {"_rels/.rels", RELS_RAIZ_XML},
        {"xl/workbook.xml", LIVRO_XML},
        {"xl/_rels/workbook.xml.rels", RELS_LIVRO_XML},
        {"xl/worksheets/sheet1.xml", folha_xml(dados)},
    };
    if (itens_si) {
        partes.emplace_back("xl/sharedStrings.xml", textos_xml(*itens_si));
    }
    return partes;
}

std::string pacote_minimo(std::string_view dados,
                          const std::optional<std::vector<std::string>>& itens_si) {
    return zip_de(partes_minimas(dados, itens_si));
}

void trocar_parte(Partes& partes, const std::string& nome, std::string conteudo) {
    for (auto& [n, c] : partes) {
        if (n == nome) {
            c = std::move(conteudo);
            return;
        }
    }
    partes.emplace_back(nome, std::move(conteudo));
}

void remover_parte(Partes& partes, const std::string& nome) {
    partes.erase(std::remove_if(partes.begin(), partes.end(),
                                [&](const auto& parte) { return parte.first == nome; }),
                 partes.end());
}

std::string planilha_xlsxwriter(const std::vector<std::vector<Celula>>& linhas) {
    const std::string caminho = caminho_temporario(".xlsx");
    lxw_workbook* livro = workbook_new(caminho.c_str());
    if (livro == nullptr) {
        throw std::runtime_error("workbook_new falhou");
    }
    lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
    for (std::size_t l = 0; l < linhas.size(); ++l) {
        for (std::size_t c = 0; c < linhas[l].size(); ++c) {
            const auto linha = static_cast<lxw_row_t>(l);
            const auto coluna = static_cast<lxw_col_t>(c);
            if (const auto* numero = std::get_if<double>(&linhas[l][c])) {
                worksheet_write_number(folha, linha, coluna, *numero, nullptr);
            } else if (const auto* texto = std::get_if<std::string>(&linhas[l][c])) {
                worksheet_write_string(folha, linha, coluna, texto->c_str(), nullptr);
            }
        }
    }
    if (workbook_close(livro) != LXW_NO_ERROR) {
        throw std::runtime_error("workbook_close falhou");
    }
    return ler_e_apagar(caminho);
}

std::vector<std::string> cabecalho_oficial() {
    std::vector<std::string> nomes{"Concurso", "Data Sorteio"};
    for (int i = 1; i <= 15; ++i) {
        nomes.push_back("Bola" + std::to_string(i));
    }
    for (const char* nome : {"Ganhadores 15 acertos", "Cidade / UF", "Rateio 15 acertos",
                             "Ganhadores 14 acertos", "Rateio 14 acertos", "Ganhadores 13 acertos",
                             "Rateio 13 acertos", "Ganhadores 12 acertos", "Rateio 12 acertos",
                             "Ganhadores 11 acertos", "Rateio 11 acertos", "Acumulado 15 acertos",
                             "Arrecadacao Total", "Estimativa Prêmio", "Observação"}) {
        nomes.emplace_back(nome);
    }
    return nomes;
}

namespace {

std::string reais(std::uint64_t centavos) {
    std::string inteiro = std::to_string(centavos / 100);
    for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3) {
        inteiro.insert(static_cast<std::size_t>(i), ".");
    }
    char fracao[8];
    std::snprintf(fracao, sizeof fracao, ",%02u", static_cast<unsigned>(centavos % 100));
    return "R$" + inteiro + fracao;
}

} // namespace

std::vector<std::vector<Celula>> linhas_oficiais(std::size_t num_linhas) {
    // A fixed engine and our own shuffle, so every platform builds the same rows.
    std::mt19937 motor(20030929u);
    const char* cidades[] = {"SÃO PAULO/SP", "CURITIBA/PR", "CANAL ELETRONICO", "SALVADOR/BA"};
    std::vector<std::vector<Celula>> linhas;
    linhas.reserve(num_linhas);
    for (std::size_t i = 0; i < num_linhas; ++i) {
        std::vector<Celula> linha;
        linha.reserve(32);
        linha.emplace_back(static_cast<double>(i + 1));
        char data[16];
        std::snprintf(data, sizeof data, "%02u/%02u/%04u", static_cast<unsigned>(i % 28 + 1),
                      static_cast<unsigned>(i % 12 + 1), static_cast<unsigned>(2003 + i / 150));
        linha.emplace_back(std::string(data));
        int dezenas[25];
        for (int d = 0; d < 25; ++d) {
            dezenas[d] = d + 1;
        }
        for (int d = 0; d < 15; ++d) {
            const int j = d + static_cast<int>(motor() % static_cast<unsigned>(25 - d));
            std::swap(dezenas[d], dezenas[j]);
            linha.emplace_back(static_cast<double>(dezenas[d]));
        }
        const auto ganhadores = static_cast<double>(motor() % 4);
        linha.emplace_back(ganhadores);
        if (ganhadores > 0) {
            linha.emplace_back(std::string(cidades[motor() % 4]));
        } else {
            linha.emplace_back(std::monostate{});
        }
        for (int faixa = 0; faixa < 5; ++faixa) {
            if (faixa > 0) {
                linha.emplace_back(static_cast<double>(motor() % 500000));
            }
            linha.emplace_back(reais(motor() % 200000000u));
        }
        linha.emplace_back(static_cast<double>(motor() % 1000000) / 100.0);
        linha.emplace_back(reais(motor() % 2000000000u));
        linha.emplace_back(static_cast<double>(1500000 + motor() % 1000000));
        if (i % 97 == 5) {
            linha.emplace_back(std::string("Sorteio especial da Independência"));
        } else {
            linha.emplace_back(std::monostate{});
        }
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

std::string planilha_oficial(std::size_t num_linhas) {
    std::vector<std::vector<Celula>> linhas;
    std::vector<Celula> cabecalho;
    for (auto& nome : cabecalho_oficial()) {
        cabecalho.emplace_back(std::move(nome));
    }
    linhas.push_back(std::move(cabecalho));
    for (auto& linha : linhas_oficiais(num_linhas)) {
        linhas.push_back(std::move(linha));
    }
    return planilha_xlsxwriter(linhas);
}

} // namespace quinzola::teste
