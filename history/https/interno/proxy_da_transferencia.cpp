// The proxy a transfer goes through: the system's answer, asked so that a stop is heard, and
// set on libcurl.

#include "transferencia.h"

#include "proxy_sistema.h"

#include "common/espera.h"
#include "history/https/escolha_proxy.h"
#include "history/parada.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace quinzola {

std::optional<ProxyEscolhido> proxy_abandonavel(const std::string& url,
                                                const std::stop_token& parar) {
    // The system's answer may take seconds (a setup script to fetch, detection on the network)
    // and cannot be interrupted, so it is asked on a thread of its own, which a stop leaves to
    // end alone, as libcurl's resolver.
    struct Resposta {
        std::mutex mutex;
        std::condition_variable cv;
        bool pronta = false;
        std::optional<ProxyEscolhido> proxy;
    };
    auto r = std::make_shared<Resposta>();
    try {
        std::thread([r, url] {
            std::optional<ProxyEscolhido> proxy;
            try {
                proxy = proxy_do_sistema(url);
            } catch (...) {
                // No answer: libcurl reads the environment.
            }
            const std::lock_guard trava(r->mutex);
            r->proxy = std::move(proxy);
            r->pronta = true;
            r->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return proxy_do_sistema(url);
    }
    std::unique_lock trava(r->mutex);
    if (!esperar_ou_parar(r->cv, trava, parar, [&] { return r->pronta; })) {
        throw CargaParada{};
    }
    return std::move(r->proxy);
}

void usar_proxy(CURL* e, Transferencia& t, const std::optional<ProxyEscolhido>& proxy) {
    if (!proxy) {
        return;
    }
    // An empty address goes directly, whatever the environment says: the system already
    // weighed it.
    definir(e, CURLOPT_PROXY, proxy->url.c_str());
    if (proxy->url.empty()) {
        return;
    }
    // The system's exceptions were applied in the choice; no_proxy must not undo it.
    definir(e, CURLOPT_NOPROXY, "");
    t.proxy = nome_do_proxy(proxy->url);
    t.credenciais_no_proxy = !proxy->credenciais_do_sistema && tem_credenciais(proxy->url);
    if (proxy->credenciais_do_sistema) {
        // The empty name and password make the system answer as the signed-in user.
        definir(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NEGOTIATE | CURLAUTH_NTLM));
        definir(e, CURLOPT_PROXYUSERPWD, ":");
    }
}

} // namespace quinzola
