#pragma once

// Waits that hear a stop request by looking at it often, never through std::stop_callback:
// libstdc++'s waits that take a stop token register one, and on MinGW's runtime its destructor can
// wait forever when the stop is asked just as the wait ends (seen under Wine: a closed window whose
// load never ended). A stop is heard within FATIA_ESPERA.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace quinzola {

inline constexpr std::chrono::milliseconds FATIA_ESPERA{10};

// Waits on `cv`, with `trava` held on entry and exit, until `pronto()` holds, a stop is asked or
// `ate` passes. Returns pronto().
template <typename Pronto>
bool esperar_ou_parar(
    std::condition_variable& cv, std::unique_lock<std::mutex>& trava, const std::stop_token& parar,
    Pronto pronto,
    std::chrono::steady_clock::time_point ate = std::chrono::steady_clock::time_point::max()) {
    while (!pronto()) {
        const auto agora = std::chrono::steady_clock::now();
        if (parar.stop_requested() || agora >= ate) {
            return false;
        }
        const auto fim_da_fatia = ate - agora > FATIA_ESPERA ? agora + FATIA_ESPERA : ate;
        cv.wait_until(trava, fim_da_fatia);
    }
    return true;
}

// Sleeps for `tempo` unless a stop is asked first; false when the stop ended it.
inline bool dormir_ou_parar(std::chrono::milliseconds tempo, const std::stop_token& parar) {
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock trava(mutex);
    esperar_ou_parar(
        cv, trava, parar, [] { return false; }, std::chrono::steady_clock::now() + tempo);
    return !parar.stop_requested();
}

} // namespace quinzola
