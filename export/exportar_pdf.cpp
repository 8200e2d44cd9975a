#include "export/exportar.h"

#include "common/liberador.h"
#include "gravacao_segura.h"
#include "textos_gravacao.h"

#include <hpdf.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fs = std::filesystem;

namespace quinzola {

namespace {

// Lengths in millimetres, font sizes in points.
constexpr double PT_POR_MM = 72.0 / 25.4;
constexpr double ALTURA_PAGINA_MM = 297.0;
constexpr double MARGEM_MM = 10.0;
constexpr double MARGEM_INFERIOR_MM = 20.0;
constexpr double LARGURA_CELULA_MM = 190.0;
constexpr double RECUO_TEXTO_MM = 1.0;

constexpr const char* TEXTO_TITULO = "Jogos gerados - Quinzola";
constexpr const char* FONTE_TITULO = "Helvetica-Bold";
constexpr double TAMANHO_TITULO = 14.0;
constexpr double ALTURA_TITULO_MM = 10.0;

constexpr const char* FONTE_JOGOS = "Courier";
constexpr double TAMANHO_JOGOS = 10.0;
constexpr double ALTURA_JOGO_MM = 8.0;

constexpr const char* PRODUTOR = "Quinzola";

// libharu reports through a callback and then returns the code; the first error is kept.
struct EstadoErro {
    HPDF_STATUS codigo = HPDF_OK;
    HPDF_STATUS detalhe = 0;
};

// Called from inside libharu: it only notes the error, and nothing in it can throw.
void HPDF_STDCALL registrar_erro(HPDF_STATUS codigo, HPDF_STATUS detalhe, void* dados) noexcept {
    auto* estado = static_cast<EstadoErro*>(dados);
    if (estado->codigo == HPDF_OK) {
        estado->codigo = codigo;
        estado->detalhe = detalhe;
    }
}

using Documento = Posse<std::remove_pointer_t<HPDF_Doc>, HPDF_Free>;

std::string descrever_erro_pdf(HPDF_STATUS codigo, HPDF_STATUS detalhe) {
    if (codigo == HPDF_FAILD_TO_ALLOC_MEM) {
        return interno::textos::PDF_SEM_MEMORIA;
    }
    return interno::textos::pdf_nao_montado(static_cast<unsigned>(codigo),
                                            static_cast<unsigned>(detalhe));
}

enum class Alinhamento { ESQUERDA, CENTRO };

// Places full-width cells one below the other, the way a line printer would.
class Paginador {
public:
    Paginador(HPDF_Doc doc, EstadoErro& erro) : doc_(doc), erro_(erro) {}

    bool celula(double altura_mm, const char* texto, Alinhamento alinhar, HPDF_Font fonte,
                double tamanho) {
        if (!pagina_ || y_mm_ + altura_mm > ALTURA_PAGINA_MM - MARGEM_INFERIOR_MM) {
            if (!nova_pagina()) {
                return false;
            }
        }
        if (fonte != fonte_atual_ || tamanho != tamanho_atual_) {
            if (!ok(HPDF_Page_SetFontAndSize(pagina_, fonte, static_cast<HPDF_REAL>(tamanho)))) {
                return false;
            }
            fonte_atual_ = fonte;
            tamanho_atual_ = tamanho;
        }
        double x_pt = MARGEM_MM * PT_POR_MM;
        double largura_pt = LARGURA_CELULA_MM * PT_POR_MM;
        if (alinhar == Alinhamento::CENTRO) {
            HPDF_REAL largura_texto = HPDF_Page_TextWidth(pagina_, texto);
            if (erro_.codigo != HPDF_OK) {
                return false;
            }
            x_pt += (largura_pt - largura_texto) / 2.0;
        } else {
            x_pt += RECUO_TEXTO_MM * PT_POR_MM;
        }
        // Vertically centred: the baseline sits 0.3 of the font size below the cell's middle.
        double linha_base_mm = y_mm_ + altura_mm / 2.0 + 0.3 * tamanho / PT_POR_MM;
        double y_pt = altura_pt_ - linha_base_mm * PT_POR_MM;
        if (!ok(HPDF_Page_TextOut(pagina_, static_cast<HPDF_REAL>(x_pt),
                                  static_cast<HPDF_REAL>(y_pt), texto))) {
            return false;
        }
        y_mm_ += altura_mm;
        return true;
    }

    bool terminar() { return !pagina_ || ok(HPDF_Page_EndText(pagina_)); }

private:
    bool ok(HPDF_STATUS resultado) const { return resultado == HPDF_OK && erro_.codigo == HPDF_OK; }

    bool nova_pagina() {
        if (!terminar()) {
            return false;
        }
        pagina_ = HPDF_AddPage(doc_);
        if (!pagina_ || erro_.codigo != HPDF_OK) {
            return false;
        }
        if (!ok(HPDF_Page_SetSize(pagina_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT))) {
            return false;
        }
        altura_pt_ = HPDF_Page_GetHeight(pagina_);
        // One text object per page; the font must be set again on every page.
        fonte_atual_ = nullptr;
        tamanho_atual_ = 0.0;
        y_mm_ = MARGEM_MM;
        return ok(HPDF_Page_BeginText(pagina_));
    }

    HPDF_Doc doc_;
    EstadoErro& erro_;
    HPDF_Page pagina_ = nullptr;
    HPDF_Font fonte_atual_ = nullptr;
    double tamanho_atual_ = 0.0;
    double altura_pt_ = 0.0;
    double y_mm_ = MARGEM_MM;
};

// "Jogo 07: 01 02 13 ..." with the counter at least two digits wide.
void montar_linha(std::string& linha, std::size_t numero, const std::vector<int>& jogo) {
    char parte[32];
    std::snprintf(parte, sizeof parte, "Jogo %02zu:", numero);
    linha = parte;
    for (int dezena : jogo) {
        std::snprintf(parte, sizeof parte, " %02d", dezena);
        linha += parte;
    }
}

[[noreturn]] void falhar(const EstadoErro& erro) {
    throw ErroGravacao(descrever_erro_pdf(erro.codigo, erro.detalhe));
}

// The whole document in memory, so a failure here never touches the disk.
std::vector<HPDF_BYTE> montar_pdf(const std::vector<std::vector<int>>& jogos) {
    EstadoErro erro;
    Documento doc(HPDF_New(registrar_erro, &erro));
    if (!doc) {
        falhar({HPDF_FAILD_TO_ALLOC_MEM, 0});
    }

    // A library built without zlib refuses compression; the document is still valid without it.
    if (HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL) != HPDF_OK) {
        HPDF_ResetError(doc.get());
        erro = {};
    }
    if (HPDF_SetInfoAttr(doc.get(), HPDF_INFO_PRODUCER, PRODUTOR) != HPDF_OK ||
        HPDF_SetInfoAttr(doc.get(), HPDF_INFO_CREATOR, PRODUTOR) != HPDF_OK) {
        falhar(erro);
    }
    HPDF_Font titulo = HPDF_GetFont(doc.get(), FONTE_TITULO, nullptr);
    HPDF_Font corpo = HPDF_GetFont(doc.get(), FONTE_JOGOS, nullptr);
    if (!titulo || !corpo || erro.codigo != HPDF_OK) {
        falhar(erro);
    }

    Paginador folhas(doc.get(), erro);
    if (!folhas.celula(ALTURA_TITULO_MM, TEXTO_TITULO, Alinhamento::CENTRO, titulo,
                       TAMANHO_TITULO)) {
        falhar(erro);
    }
    std::string linha;
    for (std::size_t i = 0; i < jogos.size(); ++i) {
        montar_linha(linha, i + 1, jogos[i]);
        if (!folhas.celula(ALTURA_JOGO_MM, linha.c_str(), Alinhamento::ESQUERDA, corpo,
                           TAMANHO_JOGOS)) {
            falhar(erro);
        }
    }
    if (!folhas.terminar() || HPDF_SaveToStream(doc.get()) != HPDF_OK) {
        falhar(erro);
    }
    HPDF_UINT32 tamanho = HPDF_GetStreamSize(doc.get());
    if (erro.codigo != HPDF_OK || tamanho == 0) {
        falhar(erro);
    }
    std::vector<HPDF_BYTE> bytes(tamanho);
    if (HPDF_GetContents(doc.get(), bytes.data(), &tamanho) != HPDF_OK) {
        falhar(erro);
    }
    bytes.resize(tamanho);
    return bytes;
}

} // namespace

void salvar_lista_pdf(const fs::path& destino, const std::vector<std::vector<int>>& jogos) {
    const std::vector<HPDF_BYTE> bytes = montar_pdf(jogos);
    interno::gravar_substituindo(
        destino, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace quinzola
