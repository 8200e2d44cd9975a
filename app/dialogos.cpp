#include "app/dialogos.h"

#include <QMessageBox>

namespace quinzola {

void DialogosQt::erro(QWidget* pai, const QString& titulo, const QString& texto) {
    QMessageBox::critical(pai, titulo, texto);
}

void DialogosQt::aviso(QWidget* pai, const QString& titulo, const QString& texto) {
    QMessageBox::warning(pai, titulo, texto);
}

void DialogosQt::informacao(QWidget* pai, const QString& titulo, const QString& texto) {
    QMessageBox::information(pai, titulo, texto);
}

} // namespace quinzola
