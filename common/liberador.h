#pragma once

// Owning pointers to objects of C libraries, each freed by its library's own function.

#include <memory>

namespace quinzola {

template <auto liberar> struct Liberador {
    template <typename T> void operator()(T* objeto) const { liberar(objeto); }
};

template <typename T, auto liberar> using Posse = std::unique_ptr<T, Liberador<liberar>>;

} // namespace quinzola
