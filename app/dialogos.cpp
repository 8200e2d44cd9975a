#include "app/dialogos.h"

#include "app/dialogo_salvar.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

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
    // Not QFileDialog: it saves its state to disk whenever it closes.
    if (ultima_pasta_.isEmpty()) {
        const QString documentos =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        ultima_pasta_ = QDir(documentos).exists() ? documentos : QDir::homePath();
    }
    DialogoSalvar dialogo(pai, ultima_pasta_, sufixo);
    if (dialogo.exec() != QDialog::Accepted || dialogo.arquivo().isEmpty()) {
        return std::nullopt;
    }
    ultima_pasta_ = QFileInfo(dialogo.arquivo()).absolutePath();
    return dialogo.arquivo();
}

} // namespace quinzola
