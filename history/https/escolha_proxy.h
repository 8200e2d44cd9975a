#pragma once

// Which proxy, if any, a load goes through, as the system's browser would choose it: plain
// functions of the system's answer, so that each case is tested without the system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quinzola {

// The proxy for one address.
struct ProxyEscolhido {
    // As libcurl takes it ("http://10.0.0.1:3128"); empty to go directly.
    std::string url;
    // Answer the proxy's request for credentials with the signed-in user's own, through the
    // system (Negotiate, then NTLM), as browsers on Windows do; no password is ever asked.
    bool credenciais_do_sistema = false;
};

// "10.0.0.1:3128" of "http://ana:segredo@10.0.0.1:3128", as the player's messages name a
// proxy: its host and port only. Nothing before the address's last '@' is ever part of it,
// whatever the credentials hold ('/', '?', '#', ':', '@'), so no byte of them can be shown.
std::string nome_do_proxy(std::string_view url);

// Whether a proxy's address carries credentials, which libcurl then sends to the proxy.
bool tem_credenciais(std::string_view url);

// The first entry of a list in libproxy's form ("http://h:3128", "socks5://h:1080",
// "direct://") that libcurl can use; nullopt when the list has none.
std::optional<ProxyEscolhido> escolher_de_libproxy(const std::vector<std::string>& lista);

// The current user's Internet settings on Windows, as WinHttpGetIEProxyConfigForCurrentUser
// gives them.
struct ConfiguracaoIE {
    bool detectar = false;
    // The setup script's address (PAC).
    std::string script;
    // "h:p", "https=h:p;http=h2:p", ...
    std::string manual;
    // "*.local;10.*;<local>", ...
    std::string excecoes;
};

// What WinHttpGetProxyForUrl answered for the address.
struct RespostaAutomatica {
    // false: the detection or the script failed.
    bool respondeu = false;
    // A list of proxies in the manual form; empty means directly.
    std::string proxies;
    std::string excecoes;
};

// Whether WinHttpGetProxyForUrl must be asked at all.
bool pede_resposta_automatica(const ConfiguracaoIE& ie);

// The proxy for `url`: the automatic answer when there is one, the manual proxy when the
// automatic settings gave nothing (as browsers fall back), with the exceptions applied.
ProxyEscolhido escolher_no_windows(const ConfiguracaoIE& ie,
                                   const std::optional<RespostaAutomatica>& automatica,
                                   std::string_view url);

} // namespace quinzola
