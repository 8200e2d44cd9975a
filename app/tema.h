#pragma once

class QApplication;
class QWidget;

namespace quinzola {

// The dark appearance's own colours.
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
// The ring around whatever holds the keyboard focus: light enough to stand out on every fill.
inline constexpr const char* COR_FOCO = "#f5f7fa";

// Room the focus ring takes around a control; rows of controls leave it free.
inline constexpr int MARGEM_FOCO = 3;

// Dark appearance with the blue colour theme, and the Roboto font; set before any window.
void aplicar_tema_escuro(QApplication& app);

// A light ring that follows the keyboard focus to whichever control of `janela` holds it.
void seguir_foco(QWidget* janela);

} // namespace quinzola
