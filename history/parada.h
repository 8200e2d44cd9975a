#pragma once

// How a load hears that it should stop: every stage looks at one Parada often enough that a stop
// takes effect within about 100 ms, and a stopped load ends by throwing CargaParada, which is no
// failure and is never shown.

#include <functional>
#include <stop_token>
#include <utility>

namespace quinzola {

// Thrown by a stage that saw a stop request. Deliberately not a std::exception, so that no
// handler of failures takes it for one.
struct CargaParada {};

// The stages of a load, in order, as the checks name them.
enum class EtapaCarga { DOWNLOAD, DESCOMPRESSAO, LEITURA, DETECCAO, RESUMO };

class Parada {
public:
    Parada() = default;
    // `ao_verificar`, when given, sees every check before the token is looked at (tests use it
    // to make a stage slow or to stop it at a known point). A token alone converts, so a caller
    // that has one passes it as it is.
    Parada(std::stop_token parar, std::function<void(EtapaCarga)> ao_verificar = {})
        : parar_(std::move(parar)), ao_verificar_(std::move(ao_verificar)) {}

    const std::stop_token& token() const { return parar_; }
    bool pedida() const { return parar_.stop_requested(); }

    // Throws CargaParada once a stop has been requested.
    void verificar(EtapaCarga etapa) const {
        if (ao_verificar_) {
            ao_verificar_(etapa);
        }
        if (parar_.stop_requested()) {
            throw CargaParada{};
        }
    }

private:
    std::stop_token parar_;
    std::function<void(EtapaCarga)> ao_verificar_;
};

} // namespace quinzola
