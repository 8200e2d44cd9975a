// Allocations this big fail as they would once memory runs out, so that a test can make a
// download's buffer throw inside libcurl's callback; every other one is malloc's. This header
// replaces the program's operator new: include it in one file of a test program, and only there.
#pragma once

#include <cstdlib>
#include <new>

constexpr std::size_t ALOCACAO_IMPOSSIVEL = std::size_t{1} << 40;

void* operator new(std::size_t n) {
    if (n >= ALOCACAO_IMPOSSIVEL) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t n) {
    return operator new(n);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
