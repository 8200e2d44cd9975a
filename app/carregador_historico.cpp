#include "app/carregador_historico.h"

#include "app/textos.h"
#include "common/erro.h"
#include "common/espera.h"

#include <QMetaObject>

#include <chrono>
#include <system_error>
#include <utility>
#include <variant>

namespace quinzola {

namespace {

// How long a worker waits for memory before it tries again to hand over its failure.
constexpr std::chrono::milliseconds ESPERA_POR_MEMORIA{10};

} // namespace

CarregadorHistorico::CarregadorHistorico(std::shared_ptr<FonteResultados> fonte, Entrega entregar)
    : fonte_(std::move(fonte)), entregar_(std::move(entregar)) {
    // So a test can tell the outcomes' hand-over from the other queued calls.
    contexto_.setObjectName(QStringLiteral("entrega_da_carga"));
}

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
        throw Erro(textos::CARGA_NAO_INICIADA);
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
                                                std::atomic<bool>& terminou) noexcept {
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
    // value. carregar_dados throws nothing, out of memory included.
    ResultadoCarga resultado = carregar_dados(*fonte_, parar);
    {
        std::lock_guard trava(mutex_vez_);
        vez_ocupada_ = false;
    }
    vez_livre_.notify_all();
    if (!std::holds_alternative<CargaParada>(resultado) && !parar.stop_requested()) {
        postar(parar, id, std::move(resultado));
    }
    terminou = true;
}

void CarregadorHistorico::postar(const std::stop_token& parar, std::uint64_t id,
                                 ResultadoCarga resultado) noexcept {
    try {
        QMetaObject::invokeMethod(
            &contexto_,
            [this, id, resultado = std::move(resultado)]() mutable {
                receber(id, std::move(resultado));
            },
            Qt::QueuedConnection);
        return;
    } catch (...) {
        // Only memory can fail here.
    }
    // Whatever the outcome still holds goes, and a failure with no text (the window names it
    // as out of memory) takes its place: the window must not wait for ever for this load.
    resultado = CargaParada{};
    while (!parar.stop_requested()) {
        try {
            QMetaObject::invokeMethod(
                &contexto_, [this, id] { receber(id, CargaFalha{}); }, Qt::QueuedConnection);
            return;
        } catch (...) {
            dormir_ou_parar(ESPERA_POR_MEMORIA, parar);
        }
    }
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
