#include "app/dialogo_salvar.h"
#include "app/dialogos.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quinzola {

std::optional<QString> DialogosQt::arquivo_para_salvar(QWidget* pai, const QString& sufixo) {
    // Not QFileDialog: it saves its state to disk whenever it closes, and the desktop's own
    // dialogs keep a list of recent files.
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
