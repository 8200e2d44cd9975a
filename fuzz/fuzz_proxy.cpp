// The proxy choice on outside text: a proxy's address as the environment or Windows' settings
// may hold it, and Windows' exceptions against a load's address. The whole input is a proxy's
// address: the name the player's messages give it must come from after its last '@' (nothing
// of the credentials), and hold none of '@', '/', '?', '#'. Split at the first newline, the input
// is a list of exceptions and a load's host: the choice must come back at once (a matcher that
// backtracks at every star is a time-out finding) and name a proxy libcurl reads.

#include "history/https/escolha_proxy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace quinzola;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);

    const std::string nome = nome_do_proxy(entrada);
    const std::size_t arroba = entrada.rfind('@');
    const std::string_view depois =
        arroba == std::string_view::npos ? entrada : entrada.substr(arroba + 1);
    if (nome.find_first_of("@/?#") != std::string::npos ||
        depois.find(nome) == std::string_view::npos) {
        std::abort();
    }

    const std::size_t quebra = entrada.find('\n');
    ConfiguracaoIE ie;
    ie.manual = "10.0.0.1:3128";
    ie.excecoes = std::string(entrada.substr(0, quebra));
    const std::string url =
        "https://" +
        std::string(quebra == std::string_view::npos ? "" : entrada.substr(quebra + 1)) + "/x";
    const ProxyEscolhido p = escolher_no_windows(ie, std::nullopt, url);
    if (!p.url.empty() && p.url != "http://10.0.0.1:3128") {
        std::abort();
    }
    return 0;
}
