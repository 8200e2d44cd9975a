#include "fuzz_comum.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    quinzola::fuzz::ler_e_conferir(std::string_view(reinterpret_cast<const char*>(dados), tamanho));
    return 0;
}
