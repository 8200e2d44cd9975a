#pragma once

// Every colour of the program, as #rrggbb.
namespace quinzola {

// The dark appearance with its blue theme.
inline constexpr const char* COR_AZUL_TEMA = "#1f6aa5";
inline constexpr const char* COR_FUNDO = "#242424";
inline constexpr const char* COR_PAINEL = "#2b2b2b";
inline constexpr const char* COR_CAMPO = "#343638";
inline constexpr const char* COR_AREA_RESULTADO = "#1d1e1e";
inline constexpr const char* COR_TEXTO = "#dce4ee";
inline constexpr const char* COR_TEXTO_APAGADO = "#7c8187";
inline constexpr const char* COR_PLACEHOLDER = "#9ea4aa";
inline constexpr const char* COR_LINK = "#3b8ed0";
inline constexpr const char* COR_CINZA = "#4a4d50";
inline constexpr const char* COR_BORDA = "#3a3d40";
inline constexpr const char* COR_MEIO = "#303234";
inline constexpr const char* COR_SOMBRA = "#101010";
inline constexpr const char* COR_BRANCO = "#ffffff";
// The ring around whatever holds the keyboard focus: light enough to stand out on every fill.
inline constexpr const char* COR_FOCO = "#f5f7fa";

// The window's controls that have a colour of their own. The load and generate buttons take the
// theme's blue, COR_AZUL_TEMA; every button's text is COR_BRANCO.
inline constexpr const char* COR_CARREGADO = "#2ecc71";
inline constexpr const char* COR_RESUMO = "#f1c40f";
inline constexpr const char* COR_CHANCE = "#3498db";
inline constexpr const char* COR_VERIFICAR = "#e67e22";
inline constexpr const char* COR_EXCEL = "#27ae60";
inline constexpr const char* COR_PDF = "#c0392b";
inline constexpr const char* COR_DOACAO = "#b37700";

} // namespace quinzola
