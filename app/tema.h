#pragma once

class QApplication;

namespace quinzola {

inline constexpr const char* COR_AZUL_TEMA = "#1f6aa5";

// Dark appearance with the blue colour theme, and the Roboto font; set before any window.
void aplicar_tema_escuro(QApplication& app);

} // namespace quinzola
