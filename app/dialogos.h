#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quinzola {

// Every modal box and the save dialog go through here, so tests can answer them.
class Dialogos {
public:
    virtual ~Dialogos() = default;
    virtual void erro(QWidget* pai, const QString& titulo, const QString& texto) = 0;
    virtual void aviso(QWidget* pai, const QString& titulo, const QString& texto) = 0;
    virtual void informacao(QWidget* pai, const QString& titulo, const QString& texto) = 0;
    // A save dialog; `sufixo` is added to a name given without one. Nothing on cancel.
    virtual std::optional<QString> arquivo_para_salvar(QWidget* pai, const QString& sufixo) = 0;
};

class DialogosQt : public Dialogos {
public:
    void erro(QWidget* pai, const QString& titulo, const QString& texto) override;
    void aviso(QWidget* pai, const QString& titulo, const QString& texto) override;
    void informacao(QWidget* pai, const QString& titulo, const QString& texto) override;
    std::optional<QString> arquivo_para_salvar(QWidget* pai, const QString& sufixo) override;

private:
    // The folder of the last save, for this run only (the program's own dialog, on Debian;
    // Windows' dialog keeps its own).
    QString ultima_pasta_;
};

} // namespace quinzola
