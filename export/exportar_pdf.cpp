#include "exportar.h"
#include "gravacao_segura.h"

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
constexpr double pt_por_mm = 72.0 / 25.4;
constexpr double altura_pagina_mm = 297.0;
constexpr double margem_mm = 10.0;
constexpr double margem_inferior_mm = 20.0;
constexpr double largura_celula_mm = 190.0;
constexpr double recuo_texto_mm = 1.0;

constexpr const char* texto_titulo = "Jogos gerados - Quinzola";
constexpr const char* fonte_titulo = "Helvetica-Bold";
constexpr double tamanho_titulo = 14.0;
constexpr double altura_titulo_mm = 10.0;

constexpr const char* fonte_jogos = "Courier";
constexpr double tamanho_jogos = 10.0;
constexpr double altura_jogo_mm = 8.0;

constexpr const char* produtor = "Quinzola";

// libharu reports through a callback and then returns the code; the first error is kept.
struct estado_erro {
    HPDF_STATUS codigo = HPDF_OK;
    HPDF_STATUS detalhe = 0;
};

void HPDF_STDCALL registrar_erro(HPDF_STATUS codigo, HPDF_STATUS detalhe, void* dados) {
    auto* estado = static_cast<estado_erro*>(dados);
    if (estado->codigo == HPDF_OK) {
        estado->codigo = codigo;
        estado->detalhe = detalhe;
    }
}

struct liberar_documento {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using documento = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, liberar_documento>;

std::string descrever_erro_pdf(HPDF_STATUS codigo, HPDF_STATUS detalhe) {
    if (codigo == HPDF_FAILD_TO_ALLOC_MEM) {
        return "memória insuficiente para montar o PDF";
    }
    char texto[96];
    std::snprintf(texto, sizeof texto, "falha ao montar o PDF (erro 0x%04X, detalhe %u)",
                  static_cast<unsigned>(codigo), static_cast<unsigned>(detalhe));
    return texto;
}

enum class alinhamento { esquerda, centro };

// Places full-width cells one below the other, the way a line printer would.
class paginador {
public:
    paginador(HPDF_Doc doc, estado_erro& erro) : doc_(doc), erro_(erro) {}

    bool celula(double altura_mm, const char* texto, alinhamento alinhar, HPDF_Font fonte,
                double tamanho) {
        if (!pagina_ || y_mm_ + altura_mm > altura_pagina_mm - margem_inferior_mm) {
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
        double x_pt = margem_mm * pt_por_mm;
        double largura_pt = largura_celula_mm * pt_por_mm;
        if (alinhar == alinhamento::centro) {
            HPDF_REAL largura_texto = HPDF_Page_TextWidth(pagina_, texto);
            if (erro_.codigo != HPDF_OK) {
                return false;
            }
            x_pt += (largura_pt - largura_texto) / 2.0;
        } else {
            x_pt += recuo_texto_mm * pt_por_mm;
        }
        // Vertically centred: the baseline sits 0.3 of the font size below the cell's middle.
        double linha_base_mm = y_mm_ + altura_mm / 2.0 + 0.3 * tamanho / pt_por_mm;
        double y_pt = altura_pt_ - linha_base_mm * pt_por_mm;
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
        y_mm_ = margem_mm;
        return ok(HPDF_Page_BeginText(pagina_));
    }

    HPDF_Doc doc_;
    estado_erro& erro_;
    HPDF_Page pagina_ = nullptr;
    HPDF_Font fonte_atual_ = nullptr;
    double tamanho_atual_ = 0.0;
    double altura_pt_ = 0.0;
    double y_mm_ = margem_mm;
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

std::optional<std::string> montar_pdf(const std::vector<std::vector<int>>& jogos,
                                      std::vector<HPDF_BYTE>& bytes) {
    estado_erro erro;
    documento doc(HPDF_New(registrar_erro, &erro));
    if (!doc) {
        return descrever_erro_pdf(HPDF_FAILD_TO_ALLOC_MEM, 0);
    }
    auto falha = [&]() { return descrever_erro_pdf(erro.codigo, erro.detalhe); };

    // A library built without zlib refuses compression; the document is still valid without it.
    if (HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL) != HPDF_OK) {
        HPDF_ResetError(doc.get());
        erro = {};
    }
    if (HPDF_SetInfoAttr(doc.get(), HPDF_INFO_PRODUCER, produtor) != HPDF_OK ||
        HPDF_SetInfoAttr(doc.get(), HPDF_INFO_CREATOR, produtor) != HPDF_OK) {
        return falha();
    }
    HPDF_Font titulo = HPDF_GetFont(doc.get(), fonte_titulo, nullptr);
    HPDF_Font corpo = HPDF_GetFont(doc.get(), fonte_jogos, nullptr);
    if (!titulo || !corpo || erro.codigo != HPDF_OK) {
        return falha();
    }

    paginador folhas(doc.get(), erro);
    if (!folhas.celula(altura_titulo_mm, texto_titulo, alinhamento::centro, titulo,
                       tamanho_titulo)) {
        return falha();
    }
    std::string linha;
    for (std::size_t i = 0; i < jogos.size(); ++i) {
        montar_linha(linha, i + 1, jogos[i]);
        if (!folhas.celula(altura_jogo_mm, linha.c_str(), alinhamento::esquerda, corpo,
                           tamanho_jogos)) {
            return falha();
        }
    }
    if (!folhas.terminar()) {
        return falha();
    }

    if (HPDF_SaveToStream(doc.get()) != HPDF_OK) {
        return falha();
    }
    HPDF_UINT32 tamanho = HPDF_GetStreamSize(doc.get());
    if (erro.codigo != HPDF_OK || tamanho == 0) {
        return falha();
    }
    bytes.resize(tamanho);
    if (HPDF_GetContents(doc.get(), bytes.data(), &tamanho) != HPDF_OK) {
        return falha();
    }
    bytes.resize(tamanho);
    return std::nullopt;
}

} // namespace

std::optional<std::string> salvar_lista_pdf(const fs::path& destino,
                                            const std::vector<std::vector<int>>& jogos) {
    try {
        // Built in memory first, so a failure here never touches the disk.
        std::vector<HPDF_BYTE> bytes;
        if (auto motivo = montar_pdf(jogos, bytes)) {
            return motivo;
        }
        return detalhe::gravar_substituindo(
            destino, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (...) {
        return "falha inesperada ao gravar o PDF";
    }
}

} // namespace quinzola
