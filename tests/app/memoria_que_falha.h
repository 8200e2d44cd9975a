// Allocations that fail on demand, on the thread that asks for it only: from its k-th allocation
// on, the next few throw std::bad_alloc, as they would with the memory used up. This header
// replaces the program's operator new: include it in one file of a test program, and only there.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cstring>
#include <dlfcn.h>
#endif

namespace quinzola::teste {

inline thread_local long alocacoes_ate_falhar = -1;
inline thread_local int falhas_seguidas = 0;
// Every failure provoked so far, on any thread.
inline std::atomic<int> falhas_provocadas{0};
// Only allocations asked for by the program's own code (in the test program) or by the C++
// library fail, never Qt's: Qt's code is not exception safe, and a bad_alloc thrown through it
// leaves its objects broken, which no action's top can mend.
inline thread_local bool so_do_programa = false;

// Whether the code at `endereco` belongs to the test program or to the C++ library.
inline bool do_programa(const void* endereco) {
#ifdef _WIN32
    HMODULE modulo = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(endereco), &modulo)) {
        return false;
    }
    return modulo == GetModuleHandleW(nullptr) || modulo == GetModuleHandleW(L"libstdc++-6.dll");
#else
    Dl_info chamador{};
    Dl_info programa{};
    if (!dladdr(endereco, &chamador) ||
        !dladdr(static_cast<const void*>(&falhas_provocadas), &programa)) {
        return false;
    }
    return chamador.dli_fbase == programa.dli_fbase ||
           (chamador.dli_fname && std::strstr(chamador.dli_fname, "libstdc++"));
#endif
}

// From the k-th allocation of this thread on (0: the next one), `seguidas` fail in a row.
inline void falhar_a_partir_de(long k, int seguidas = 1) {
    alocacoes_ate_falhar = k;
    falhas_seguidas = seguidas;
}

inline void parar_de_falhar() {
    alocacoes_ate_falhar = -1;
    falhas_seguidas = 0;
    so_do_programa = false;
}

// The same, counting and failing only the program's own allocations (so_do_programa).
inline void falhar_no_programa_a_partir_de(long k) {
    so_do_programa = true;
    falhar_a_partir_de(k);
}

// Allocations that never fail while it lives, on this thread; what was armed goes on after it.
class SemFalhas {
public:
    SemFalhas() { parar_de_falhar(); }
    ~SemFalhas() {
        alocacoes_ate_falhar = ate_falhar_;
        falhas_seguidas = seguidas_;
    }
    SemFalhas(const SemFalhas&) = delete;
    SemFalhas& operator=(const SemFalhas&) = delete;

private:
    long ate_falhar_ = alocacoes_ate_falhar;
    int seguidas_ = falhas_seguidas;
};

} // namespace quinzola::teste

void* operator new(std::size_t tamanho) {
    using namespace quinzola::teste;
    if (alocacoes_ate_falhar >= 0 && falhas_seguidas > 0 &&
        (!so_do_programa || do_programa(__builtin_return_address(0))) &&
        --alocacoes_ate_falhar < 0) {
        alocacoes_ate_falhar = 0;
        --falhas_seguidas;
        falhas_provocadas.fetch_add(1);
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(tamanho == 0 ? 1 : tamanho)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
