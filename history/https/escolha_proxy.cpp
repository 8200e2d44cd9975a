#include "history/https/escolha_proxy.h"

#include <algorithm>
#include <cctype>

namespace quinzola {

namespace {

char minuscula(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string minusculas(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), minuscula);
    return r;
}

std::string_view aparado(std::string_view s) {
    const std::size_t inicio = s.find_first_not_of(" \t\r\n");
    if (inicio == std::string_view::npos) {
        return {};
    }
    return s.substr(inicio, s.find_last_not_of(" \t\r\n") - inicio + 1);
}

// The items of a Windows list, which may be separated by ';', blanks or both.
std::vector<std::string_view> itens(std::string_view lista) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i < lista.size()) {
        const std::size_t fim = lista.find_first_of("; \t\r\n", i);
        const std::string_view item =
            lista.substr(i, fim == std::string_view::npos ? std::string_view::npos : fim - i);
        if (!item.empty()) {
            r.push_back(item);
        }
        if (fim == std::string_view::npos) {
            break;
        }
        i = fim + 1;
    }
    return r;
}

// How an address is read. A load's own address as libcurl and browsers read it: its authority
// ends at the first '/', '?' or '#'. A proxy's, which someone typed and whose password may hold
// any of those, so that nothing before its last '@' is ever taken: whatever comes before it may
// be credentials.
enum class Leitura { DESTINO, PROXY };

// The parts of an address that may be shown: never its scheme, credentials or path.
struct Partes {
    // Whether an '@' set credentials apart.
    bool credenciais = false;
    // "[fd00::1]" with its brackets.
    std::string_view host;
    // What follows the host's ':', when there is one; not always digits.
    std::optional<std::string_view> porta;
};

Partes partes(std::string_view url, Leitura leitura) {
    const std::size_t esquema = url.find("://");
    if (esquema != std::string_view::npos) {
        url.remove_prefix(esquema + 3);
    }
    if (leitura == Leitura::DESTINO) {
        url = url.substr(0, url.find_first_of("/?#"));
    }
    Partes r;
    const std::size_t arroba = url.rfind('@');
    if (arroba != std::string_view::npos) {
        r.credenciais = true;
        url.remove_prefix(arroba + 1);
    }
    url = url.substr(0, url.find_first_of("/?#"));
    const std::size_t fim_do_host =
        url.starts_with('[') ? std::min(url.find(']'), url.size() - 1) + 1 : url.find(':');
    r.host = url.substr(0, fim_do_host);
    url.remove_prefix(r.host.size());
    if (url.starts_with(':')) {
        r.porta = url.substr(1);
    }
    return r;
}

// The host of a load's address or of an exception, in lower case and without brackets; empty
// when unreadable.
std::string host_do_url(std::string_view url) {
    std::string_view host = partes(url, Leitura::DESTINO).host;
    if (host.starts_with('[')) {
        host.remove_prefix(1);
        if (host.ends_with(']')) {
            host.remove_suffix(1);
        }
    }
    return minusculas(host);
}

// '*' stands for any run of characters; case is ignored. On a mismatch only the last star seen
// takes one more character: once a later star is reached, an earlier star's choice can no longer
// matter. At most the pattern's length times the name's steps, however many stars.
bool casa(std::string_view padrao, std::string_view texto) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t estrela = std::string_view::npos;
    std::size_t desde = 0;
    while (t < texto.size()) {
        if (p < padrao.size() && padrao[p] == '*') {
            estrela = p++;
            desde = t;
        } else if (p < padrao.size() && minuscula(padrao[p]) == minuscula(texto[t])) {
            ++p;
            ++t;
        } else if (estrela != std::string_view::npos) {
            p = estrela + 1;
            t = ++desde;
        } else {
            return false;
        }
    }
    while (p < padrao.size() && padrao[p] == '*') {
        ++p;
    }
    return p == padrao.size();
}

// The exceptions of Windows' settings: "<local>" is any name without a dot; the others are
// host patterns, an address's scheme and port ignored.
bool excecao(std::string_view excecoes, std::string_view url) {
    const std::string host = host_do_url(url);
    for (std::string_view item : itens(excecoes)) {
        if (minusculas(item) == "<local>") {
            if (host.find_first_of(".:") == std::string::npos) {
                return true;
            }
            continue;
        }
        const std::string padrao = host_do_url(item);
        if (!padrao.empty() && casa(padrao, host)) {
            return true;
        }
    }
    return false;
}

// The entry of a Windows proxy list for an https address: "https=h:p" first, then an entry
// for every scheme; "socks=h:p" as the last resort, as browsers take it.
std::string proxy_para_https(std::string_view lista) {
    std::string todos;
    std::string socks;
    for (std::string_view item : itens(lista)) {
        const std::size_t igual = item.find('=');
        if (igual == std::string_view::npos) {
            if (todos.empty()) {
                todos = std::string(item);
            }
            continue;
        }
        const std::string esquema = minusculas(item.substr(0, igual));
        const std::string_view destino = item.substr(igual + 1);
        if (esquema == "https" && !destino.empty()) {
            return std::string(destino);
        }
        if (esquema == "socks" && socks.empty() && !destino.empty()) {
            socks = "socks4a://" + std::string(destino);
        }
    }
    return todos.empty() ? socks : todos;
}

// libcurl's form of a Windows entry: a scheme, and the port Windows takes by default (80).
std::string url_do_proxy(std::string proxy) {
    if (proxy.empty()) {
        return proxy;
    }
    if (proxy.find("://") == std::string::npos) {
        proxy = "http://" + proxy;
    }
    if (!partes(proxy, Leitura::PROXY).porta) {
        while (!proxy.empty() && proxy.back() == '/') {
            proxy.pop_back();
        }
        proxy += ":80";
    }
    return proxy;
}

ProxyEscolhido pela_lista(std::string_view lista, std::string_view excecoes, std::string_view url) {
    ProxyEscolhido p;
    if (excecao(excecoes, url)) {
        return p;
    }
    p.url = url_do_proxy(proxy_para_https(lista));
    p.credenciais_do_sistema = !p.url.empty();
    return p;
}

} // namespace

std::string nome_do_proxy(std::string_view url) {
    const Partes p = partes(url, Leitura::PROXY);
    std::string r(p.host);
    // A port that is no number is no port: nothing more is shown than the host.
    if (p.porta && !p.porta->empty() && std::all_of(p.porta->begin(), p.porta->end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        r += ':';
        r += *p.porta;
    }
    return r;
}

bool tem_credenciais(std::string_view url) {
    return partes(url, Leitura::PROXY).credenciais;
}

std::optional<ProxyEscolhido> escolher_de_libproxy(const std::vector<std::string>& lista) {
    for (const std::string& item : lista) {
        const std::string url = minusculas(item);
        if (url.starts_with("direct://")) {
            return ProxyEscolhido{};
        }
        for (std::string_view esquema :
             {"http://", "https://", "socks://", "socks4://", "socks4a://", "socks5://"}) {
            if (url.starts_with(esquema) && url.size() > esquema.size()) {
                ProxyEscolhido p;
                // libproxy's "socks" is SOCKS 5 with names resolved by the proxy.
                p.url = esquema == "socks://" ? "socks5h://" + item.substr(esquema.size()) : item;
                return p;
            }
        }
    }
    return std::nullopt;
}

bool pede_resposta_automatica(const ConfiguracaoIE& ie) {
    return ie.detectar || !aparado(ie.script).empty();
}

ProxyEscolhido escolher_no_windows(const ConfiguracaoIE& ie,
                                   const std::optional<RespostaAutomatica>& automatica,
                                   std::string_view url) {
    if (pede_resposta_automatica(ie) && automatica && automatica->respondeu) {
        return pela_lista(automatica->proxies, automatica->excecoes, url);
    }
    return pela_lista(ie.manual, ie.excecoes, url);
}

} // namespace quinzola
