#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace quinzola {

// Completes a server chain that lacks its intermediate certificate, as browsers do: from the
// caIssuers address in the Authority Information Access of the certificate whose issuer is
// missing. Works where libcurl verifies with OpenSSL; Schannel on Windows fetches intermediates
// itself, and there this does nothing. One object serves one load, on one thread.
class CadeiaIncompleta {
public:
    // arquivo_ca: the trust anchors used instead of the system's, as in the transfer itself.
    explicit CadeiaIncompleta(std::string arquivo_ca);
    ~CadeiaIncompleta();
    CadeiaIncompleta(const CadeiaIncompleta&) = delete;
    CadeiaIncompleta& operator=(const CadeiaIncompleta&) = delete;

    // Hooks the TLS set-up of one transfer: notes a certificate whose issuer is missing, and
    // offers an accepted intermediate for building the chain, never as a trust anchor. False
    // where this step does not apply.
    bool preparar(CURL* easy);
    // After a handshake that failed for a missing issuer: the caIssuers address (http or https)
    // of the certificate that lacked it; empty otherwise.
    std::string endereco_do_emissor() const;
    // Checks the fetched bytes (DER, PEM or PKCS#7) and keeps the certificate for the next
    // handshakes. Empty when accepted, otherwise why it was refused, in Portuguese.
    std::string aceitar(std::string_view bytes);
    bool tem_intermediario() const;

    // Reached from OpenSSL's callbacks.
    struct Estado;

private:
    std::unique_ptr<Estado> estado_;
};

// The CURLOPT_SSL_OPTIONS bits that this system's TLS library needs beside the shared ones.
// loja_do_sistema: the transfer trusts the system's certificate store, not a file of its own.
long opcoes_tls_do_sistema(bool loja_do_sistema);

// Called once a transfer's connection is up and before its request is sent: where this system's
// TLS library may leave the server's certificate unchecked, checks it here against the system's
// store and the address's host name. Empty when it passes or was checked already, otherwise why
// it was refused, in Portuguese.
std::string conferir_certificado_do_servidor(CURL* easy);

} // namespace quinzola
