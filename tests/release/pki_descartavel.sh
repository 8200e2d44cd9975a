# shellcheck shell=bash
# A throwaway code-signing setup, made in a folder of the test's own: a certificate authority, a
# code-signing certificate it issued (in a PKCS#12 file with a passphrase, and as a PEM chain with
# its key apart, for the token form), a time-stamping authority with its own root, and a local
# RFC 3161 server answering on 127.0.0.1. Sourced; defines only.
#   pki_criar FOLDER PASSPHRASE   makes FOLDER/{ca.pem,assinante.p12,assinante.pem,
#                                 assinante-cadeia.pem,assinante.key,tsa-ca.pem,outra-ca.pem}
#   carimbo_iniciar FOLDER        starts the time-stamp server, sets $carimbo_url and $carimbo_pid
#   carimbo_parar                 stops it

# pki_certificado FOLDER NAME ISSUER EXTENSIONS: a P-256 key and a certificate for NAME, signed
# by ISSUER's key (or by its own when ISSUER is NAME), valid from yesterday for two days.
pki_certificado() {
    local pasta="$1" nome="$2" emissor="$3" extensoes="$4"
    openssl ecparam -name prime256v1 -genkey -noout -out "$pasta/$nome.key" 2>/dev/null
    printf '%b\n' "$extensoes" >"$pasta/$nome.ext"
    openssl req -new -key "$pasta/$nome.key" -subj "/CN=Quinzola teste $nome/O=Quinzola" \
        -out "$pasta/$nome.csr" 2>/dev/null
    if [[ "$emissor" == "$nome" ]]; then
        openssl x509 -req -in "$pasta/$nome.csr" -signkey "$pasta/$nome.key" -sha256 \
            -days 2 -extfile "$pasta/$nome.ext" -out "$pasta/$nome.pem" 2>/dev/null
    else
        openssl x509 -req -in "$pasta/$nome.csr" -CA "$pasta/$emissor.pem" \
            -CAkey "$pasta/$emissor.key" -set_serial "0x$(openssl rand -hex 8)" -sha256 \
            -days 2 -extfile "$pasta/$nome.ext" -out "$pasta/$nome.pem" 2>/dev/null
    fi
}

pki_criar() {
    local pasta="$1" senha="$2"
    local ca='basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash'
    pki_certificado "$pasta" ca ca "$ca"
    pki_certificado "$pasta" outra-ca outra-ca "$ca"
    pki_certificado "$pasta" tsa-ca tsa-ca "$ca"
    pki_certificado "$pasta" assinante ca \
        'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid'
    pki_certificado "$pasta" tsa tsa-ca \
        'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid'
    cat "$pasta/assinante.pem" "$pasta/ca.pem" >"$pasta/assinante-cadeia.pem"
    # The passphrase reaches openssl through a pipe, as the maintainer's would: never an argument.
    openssl pkcs12 -export -inkey "$pasta/assinante.key" -in "$pasta/assinante.pem" \
        -certfile "$pasta/ca.pem" -name "Quinzola teste" -passout fd:3 \
        -out "$pasta/assinante.p12" 3< <(printf '%s\n' "$senha")
    cat >"$pasta/tsa.cnf" <<CNF
[tsa]
default_tsa = tsa_padrao
[tsa_padrao]
dir = $pasta
serial = $pasta/tsa.serial
signer_cert = $pasta/tsa.pem
certs = $pasta/tsa-ca.pem
signer_key = $pasta/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
    echo 01 >"$pasta/tsa.serial"
}

carimbo_iniciar() {
    local pasta="$1" porta=""
    rm -f "$pasta/carimbo.porta"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/servidor_carimbo.py" "$pasta/tsa.cnf" \
        "$pasta/carimbo.porta" "$pasta/carimbo.log" &
    carimbo_pid=$!
    for _ in $(seq 100); do
        porta="$(cat "$pasta/carimbo.porta" 2>/dev/null || true)"
        [[ -n "$porta" ]] && break
        sleep 0.1
    done
    [[ -n "$porta" ]] || {
        echo "the time-stamp server did not start" >&2
        return 1
    }
    carimbo_url="http://127.0.0.1:$porta/"
    # libcurl would send even a loopback request through a proxy named in the environment.
    unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
    export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
}

carimbo_parar() {
    if [[ -n "${carimbo_pid:-}" ]]; then
        kill "$carimbo_pid" 2>/dev/null || true
        wait "$carimbo_pid" 2>/dev/null || true
        carimbo_pid=""
    fi
}
