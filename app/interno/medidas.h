#pragma once

// Every size of the window and the save dialog, in pixels; fonts are sized in pixels too.
namespace quinzola {

inline constexpr int LARGURA_JANELA = 850;
inline constexpr int ALTURA_JANELA = 850;

inline constexpr int FONTE_PADRAO = 13;
inline constexpr int FONTE_TITULO = 26;
inline constexpr int FONTE_CARREGAR = 14;
inline constexpr int FONTE_ROTULO = 13;
inline constexpr int FONTE_RESULTADO = 15;

// Entries, and buttons without a height of their own.
inline constexpr int ALTURA_PADRAO = 28;
inline constexpr int ALTURA_CARREGAR = 45;
inline constexpr int LARGURA_ABAS = 750;
inline constexpr int LARGURA_QTD = 120;
inline constexpr int LARGURA_SLIDER_NUM = 200;
inline constexpr int LARGURA_SLIDER_PARES = 150;
inline constexpr int LARGURA_GERAR = 300;
inline constexpr int ALTURA_GERAR = 40;
inline constexpr int LARGURA_CONFERIR = 500;
inline constexpr int LARGURA_RESULTADO = 780;
inline constexpr int ALTURA_RESULTADO = 280;
inline constexpr int LARGURA_EXPORTAR = 150;

// Buttons: a small corner radius, and inner room so no text touches an edge.
inline constexpr int RAIO_BOTAO = 6;
inline constexpr int PADDING_VERTICAL = 2;
inline constexpr int PADDING_HORIZONTAL = 14;
// The tab page's corners.
inline constexpr int RAIO_ABAS = 6;

// The focus ring: its line, its corners, and the room it takes around a control, which rows of
// controls leave free.
inline constexpr int LARGURA_FOCO = 2;
inline constexpr int RAIO_FOCO = 4;
inline constexpr int MARGEM_FOCO = 3;

inline constexpr int LARGURA_DIALOGO_SALVAR = 640;
inline constexpr int ALTURA_DIALOGO_SALVAR = 420;
inline constexpr int LARGURA_COLUNA_NOME = 300;

} // namespace quinzola
