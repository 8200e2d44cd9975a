#include "app/carregador_historico.h"

#include "common/erro.h"

#include "common/espera.h"

#include <QMetaObject>

#include <system_error>
#include <utility>
#include <variant>

namespace quinzola {

CarregadorHistorico::CarregadorHistorico(std::shared_ptr<FonteResultados> fonte, Entrega entregar)
    : fonte_(std::move(fonte)), entregar_(std::move(entregar)) {}

CarregadorHistorico::~CarregadorHistorico() {
    encerrar();
    // jthread joins on destruction.
    cargas_.clear();
}

void CarregadorHistorico::iniciar() {
    recolher();
    for (auto& carga : cargas_) {
        carga.thread.request_stop();
    }
    const std::uint64_t id = ++ultima_;
    Carga& carga = cargas_.emplace_back();
    carga.id = id;
    try {
        carga.thread = std::jthread([this, id, &terminou = carga.terminou](std::stop_token parar) {
            carregar_dados_thread(std::move(parar), id, terminou);
        });
    } catch (const std::system_error&) {
        // No thread to be had: this load fails like any other.
        cargas_.pop_back();
        throw Erro("o sistema não permitiu iniciar a carga");
    } catch (...) {
        cargas_.pop_back();
        throw;
    }
}

void CarregadorHistorico::encerrar() {
    encerrado_ = true;
    for (auto& carga : cargas_) {
        carga.thread.request_stop();
    }
}

void CarregadorHistorico::carregar_dados_thread(std::stop_token parar, std::uint64_t id,
                                                std::atomic<bool>& terminou) {
    {
        // The loads stopped by this press end within about 100 ms; until then this one waits, so
        // that their answers and tables are gone before it fetches its own.
        std::unique_lock trava(mutex_vez_);
        if (!esperar_ou_parar(vez_livre_, trava, parar, [this] { return !vez_ocupada_; })) {
            terminou = true;
            return;
        }
        vez_ocupada_ = true;
    }
    // Reads nothing of the window: the source is shared; the outcome, lookups built, travels by
    // value.
    ResultadoCarga resultado = carregar_dados(*fonte_, parar);
    {
        std::lock_guard trava(mutex_vez_);
        vez_ocupada_ = false;
    }
    vez_livre_.notify_all();
    if (!std::holds_alternative<CargaParada>(resultado) && !parar.stop_requested()) {
        QMetaObject::invokeMethod(
            &contexto_,
            [this, id, resultado = std::move(resultado)]() mutable {
                receber(id, std::move(resultado));
            },
            Qt::QueuedConnection);
    }
    terminou = true;
}

void CarregadorHistorico::receber(std::uint64_t id, ResultadoCarga resultado) {
    // The worker posts as its last act, so joining it here is immediate.
    for (auto carga = cargas_.begin(); carga != cargas_.end(); ++carga) {
        if (carga->id == id) {
            carga->thread.join();
            cargas_.erase(carga);
            break;
        }
    }
    recolher();
    // A press after this load's last look at its stop request makes it stale all the same.
    if (encerrado_ || id != ultima_ || std::holds_alternative<CargaParada>(resultado)) {
        return;
    }
    entregar_(std::move(resultado));
}

void CarregadorHistorico::recolher() {
    cargas_.remove_if([](const Carga& carga) { return carga.terminou.load(); });
}

} // namespace quinzola
