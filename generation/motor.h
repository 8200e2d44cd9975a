#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace quinzola {

// xoshiro256** (Blackman and Vigna), its state filled from the seed by splitmix64 as its authors
// advise. A press draws up to 10,000 candidates, one output each: this engine gives one in about
// a nanosecond, several times faster than std::mt19937_64, and passes the usual statistical
// test batteries.
class MotorAleatorio {
public:
    using result_type = std::uint64_t;

    explicit MotorAleatorio(std::uint64_t semente) noexcept {
        for (auto& palavra : estado_) {
            semente += 0x9E3779B97F4A7C15u;
            std::uint64_t z = semente;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            palavra = z ^ (z >> 31);
        }
    }

    static constexpr result_type min() noexcept { return 0; }
    static constexpr result_type max() noexcept {
        return std::numeric_limits<result_type>::max();
    }

    result_type operator()() noexcept {
        const std::uint64_t saida = std::rotl(estado_[1] * 5, 7) * 9;
        const std::uint64_t t = estado_[1] << 17;
        estado_[2] ^= estado_[0];
        estado_[3] ^= estado_[1];
        estado_[1] ^= estado_[2];
        estado_[0] ^= estado_[3];
        estado_[2] ^= t;
        estado_[3] = std::rotl(estado_[3], 45);
        return saida;
    }

private:
    // Never all zero: splitmix64 gives distinct outputs for the four distinct counters.
    std::uint64_t estado_[4];
};

} // namespace quinzola
