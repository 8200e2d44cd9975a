#pragma once

class QApplication;
class QWidget;

namespace quinzola {

// Dark appearance with the blue colour theme, and the Roboto font; set before any window.
void aplicar_tema_escuro(QApplication& app);

// A light ring that follows the keyboard focus to whichever control of `janela` holds it.
void seguir_foco(QWidget* janela);

} // namespace quinzola
