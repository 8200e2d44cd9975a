#pragma once

#include "app/carregador_historico.h"
#include "app/dialogos.h"
#include "app/estado_janela.h"
#include "export/gravador.h"
#include "history/carga.h"
#include "history/fonte_resultados.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quinzola {

namespace interno {
struct ControlesJanela;
}

// How an action's failures reach the player.
struct FalhasDaAcao;

struct DependenciasJanela {
    std::shared_ptr<FonteResultados> fonte;
    std::shared_ptr<Dialogos> dialogos;
    // The writers behind the two save buttons.
    std::shared_ptr<Gravador> gravador;
    std::uint64_t semente = 0;
    // The window's icon file; none, or one that cannot be read, leaves the default icon.
    QString arquivo_icone;
};

// The one window: one private slot per user action over its state. The loads run in the loader
// it owns; closing the window stops them, and destroying it waits for them (about 100 ms at
// most), dropping any outcome still on its way. Its controls are found by their objectName.
class GeradorQuinzola : public QMainWindow {
    Q_OBJECT

public:
    explicit GeradorQuinzola(DependenciasJanela dependencias, QWidget* pai = nullptr);
    ~GeradorQuinzola() override;

    GeradorQuinzola(const GeradorQuinzola&) = delete;
    GeradorQuinzola& operator=(const GeradorQuinzola&) = delete;

    // What the actions left, read only.
    const EstadoJanela& estado() const { return estado_; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private slots:
    void iniciar_carga();
    void ao_mudar_slider(double valor);
    void ao_mudar_slider_pares(double valor);
    void gerar_jogos_logica();
    void exibir_resultados();
    void conferir_jogo_usuario();
    void salvar_excel();
    void salvar_pdf();
    void mostrar_doacao();

private:
    // Runs an action, catching at its top whatever it throws: each failure is shown once, in one
    // box, and never leaves the action.
    template <typename Acao> void proteger(const FalhasDaAcao& falhas, Acao&& acao);
    void mostrar_falha(const FalhasDaAcao& falhas, const char* texto);
    void mostrar_falha_sem_lancar(const FalhasDaAcao& falhas, const char* texto) noexcept;
    void ligar_acoes();

    // The outcome of the last press, on the UI thread.
    void aplicar_carga(ResultadoCarga resultado);
    void instalar_historico(CargaSucesso sucesso);
    void salvar(const QString& sufixo, const QString& confirmacao,
                void (Gravador::*escrever)(const std::filesystem::path&,
                                           const std::vector<std::vector<int>>&));

    DependenciasJanela dep_;
    std::unique_ptr<interno::ControlesJanela> controles_;
    EstadoJanela estado_;
    // Keeps the load workers; declared after everything its outcomes touch, so it is stopped and
    // joined before they go.
    CarregadorHistorico carregador_;
};

} // namespace quinzola
