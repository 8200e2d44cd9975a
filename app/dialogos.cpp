#include "dialogos.h"

#include <QFileDialog>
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

std::optional<QString> DialogosQt::arquivo_para_salvar(QWidget* pai, const QString& sufixo) {
    // An object rather than the static helper: only the object takes a default suffix.
    QFileDialog dialogo(pai);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.setDefaultSuffix(sufixo);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialogo.selectedFiles().constFirst();
}

} // namespace quinzola
