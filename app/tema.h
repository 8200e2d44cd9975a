#pragma once

class QApplication;

namespace quinzola {

inline constexpr const char* COR_AZUL_TEMA = "#1f6aa5";
inline constexpr const char* COR_PAINEL = "#2b2b2b";
inline constexpr const char* COR_CINZA = "#4a4d50";
inline constexpr const char* COR_BORDA = "#3a3d40";

// Dark appearance with the blue colour theme, and the Roboto font; set before any window.
void aplicar_tema_escuro(QApplication& app);

} // namespace quinzola
