// A fixture for the mutants' generator: lines ending in "nova" are the change under test; the
// others are there before it. Never compiled into anything.
#include <array>
#include <cassert>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#define MENOR(a, b) ((a) < (b))

namespace amostra {

int antes(int x, int y) {
    if (x < y) {
        return 1;
    }
    return 0;
}

void registrar(int valor);

bool menor(int a, int b) {
    return a < b; // nova
}

bool igual(const std::string& a, const std::string& b) {
    return a == b; // nova
}

bool convertido(long a, int b) {
    return static_cast<int>(a) < b; // nova
}

int soma(int a, int b) {
    return a + b; // nova
}

int escolher(bool pronto, bool aceito, int n) {
    if (pronto && !aceito) {    // nova
        return n >= 10 ? 1 : 2; // nova
    }
    registrar(n);   // nova
    while (n > 0) { // nova
        --n;
        if (n == 3) {
            break; // nova
        }
    }
    if (n < 0) {
        throw std::runtime_error("negativo"); // nova
    }
    return n; // nova
}

bool sempre() {
    return true; // nova
}

std::size_t limite() {
    std::array<int, 4> quatro{};                                              // nova
    std::vector<std::map<int, std::less<int>>> mapas;                         // nova
    const char* texto = "a < b && c >= d";                                    // nova
    return quatro.size() + mapas.size() + static_cast<std::size_t>(texto[0]); // nova
}

int arido(int x) {
    static_assert(sizeof(int) >= 2, "int too small"); // nova
    assert(x < 100);                                  // nova
    std::cerr << "x=" << (x < 1) << '\n';             // nova
    // x < 1 && x > 2 // nova
    if (MENOR(x, 7)) { // nova
        x = 0;
    }
    return x;
}

int cinco(bool a) {
    if (a) {
        return 5; // nova
    }
    return 5; // nova
}

} // namespace amostra
