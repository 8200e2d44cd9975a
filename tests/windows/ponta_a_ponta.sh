#!/usr/bin/env bash
# Usage: ponta_a_ponta.sh <quinzola-*-win64.zip> <servidor_substituto> [screenshot.png]
# Unzips the Windows package and runs quinzola.exe under Wine on a virtual display, with the
# results service's address answered by a local stand-in over HTTPS, as a player would:
#   1. a certificate from an authority the system does not trust: the load is refused before
#      any request goes out;
#   2. a trusted certificate for another name: refused the same way;
#   3. a trusted certificate for the service's name: the load succeeds and the generator's
#      button comes on.
# Each time the window is closed as a window manager would, and the program must exit with 0.
#
# It runs in its own network and mount namespaces: the service's name resolves to 127.0.0.1
# only there, the stand-in's root is the only one the system's store holds there, and no
# packet can leave the machine.
set -euo pipefail
eu="$(realpath "$0")"
zip="$(realpath "$1")"
servidor="$(realpath "$2")"
captura="${3:+$(realpath -m "$3")}"
aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$(cd "$aqui/../.." && pwd)"
host_servico=servicebus2.caixa.gov.br

if [ -z "${QUINZOLA_ISOLADO:-}" ]; then
    isolar=(unshare --mount --net --fork)
    # Without root, a user namespace grants the same inside it.
    [ "$(id -u)" -eq 0 ] || isolar+=(--map-root-user)
    QUINZOLA_ISOLADO=1 exec "${isolar[@]}" bash "$eu" "$zip" "$servidor" "$captura"
fi

if [ -z "${QUINZOLA_DENTRO_DO_XVFB:-}" ]; then
    # The loopback of a new network namespace starts down.
    /usr/bin/python3 - <<'PY'
import fcntl, socket, struct
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
pedido = struct.pack("16sH", b"lo", 0)
flags = struct.unpack("16sH", fcntl.ioctl(s, 0x8913, pedido))[1]  # SIOCGIFFLAGS
fcntl.ioctl(s, 0x8914, struct.pack("16sH", b"lo", flags | 0x1))  # SIOCSIFFLAGS, IFF_UP
PY
    pasta="$(mktemp -d)"
    # The mounts are this namespace's alone; they go first so the folder can.
    trap 'umount -R /etc 2>/dev/null; umount "$pasta/camadas" 2>/dev/null; rm -rf "$pasta"' EXIT
    # Inside the namespace /etc is a copy-on-write view of the machine's, so the files below are
    # written there even where the machine has none (a bare Debian tree has no /etc/hosts), and
    # nothing changes outside. The layer lives in a tmpfs: it cannot sit on an overlay itself.
    if [ "$(readlink /proc/self/ns/mnt)" = "$(readlink /proc/1/ns/mnt)" ]; then
        echo "FALHA: not in a mount namespace of its own; the machine's /etc is left alone"
        exit 1
    fi
    mkdir -p "$pasta/camadas"
    mount -t tmpfs tmpfs "$pasta/camadas"
    mkdir -p "$pasta/camadas/etc" "$pasta/camadas/obra"
    mount -t overlay overlay \
        -o "lowerdir=/etc,upperdir=$pasta/camadas/etc,workdir=$pasta/camadas/obra" /etc
    # The service's name, and only it, points at this machine.
    echo "127.0.0.1 $host_servico" >>/etc/hosts

    # A root, a leaf for the service's name under it, a leaf for another name under it, and a
    # self-made certificate for the service's name.
    cd "$pasta"
    ossl() { openssl "$@" 2>/dev/null; }
    ossl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj "/CN=Raiz de teste do Quinzola" -keyout raiz.key -out raiz.pem \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
    folha() { # NAME HOST
        ossl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$2" \
            -keyout "$1.key" -out "$1.csr"
        printf '%s\n' "subjectAltName=DNS:$2" "extendedKeyUsage=serverAuth" \
            "basicConstraints=CA:FALSE" >"$1.ext"
        ossl x509 -req -in "$1.csr" -CA raiz.pem -CAkey raiz.key -set_serial "$RANDOM$RANDOM" \
            -days 2 -extfile "$1.ext" -out "$1.pem"
    }
    folha valido "$host_servico"
    folha outro_nome outro.nome.test
    ossl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj "/CN=$host_servico" -addext "subjectAltName=DNS:$host_servico" \
        -keyout nao_confiavel.key -out nao_confiavel.pem
    # Wine's certificate store takes its roots from the system's bundle.
    mkdir -p "$pasta/certs" /etc/ssl/certs
    cp raiz.pem "$pasta/certs/ca-certificates.crt"
    mount --bind "$pasta/certs" /etc/ssl/certs
    cd /
    QUINZOLA_PASTA="$pasta" QUINZOLA_DENTRO_DO_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash "$eu" "$zip" "$servidor" "$captura"
    exit $?
fi

pasta="$QUINZOLA_PASTA"
# Only what the package holds: no DLL folders on the path, no Qt settings from this machine.
unset QUINZOLA_WINE_DLLS WINEPATH QT_QPA_PLATFORM QT_PLUGIN_PATH
for v in $(compgen -e); do [[ "$v" == WINEQT_* ]] && unset "$v"; done
unzip -q "$zip" -d "$pasta/pacote"
exe="$(find "$pasta/pacote" -name quinzola.exe | head -1)"

# A Wine of its own: its explorer must know this display, and its store this root.
export WINEPREFIX="$pasta/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -u >/dev/null 2>&1 || true
wineserver -p 60 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT

falha() {
    echo "FALHA: $*"
    exit 1
}

# Colour of the window's pixel at X,Y (window coordinates) as #rrggbb.
cor() {
    local janela="$1" x="$2" y="$3"
    import -window "$janela" -crop "1x1+$x+$y" -depth 8 txt:- 2>/dev/null |
        awk 'NR==2 {print $3}'
}

# Waits up to $2 seconds for a visible window titled exactly $1; prints its id.
esperar_janela() {
    local fim=$((SECONDS + $2)) id
    while ((SECONDS < fim)); do
        id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    return 1
}

# Where the controls are, in the window's own coordinates (it opens 850x850): the load button
# and an empty spot inside the generator's button.
carregar_xy=(425 107)
gerar_xy=(300 355)
azul='#1F6AA5'

# caso NAME CERTIFICATE: runs the program against the stand-in serving CERTIFICATE; NAME is
# "recusa" or "carga".
caso() {
    local nome="$1" cert="$2"
    local log="$pasta/servidor-$nome.log"
    "$servidor" "$pasta/$cert.pem" "$pasta/$cert.key" 443 300 >"$log" 2>&1 &
    local pid_servidor=$!
    for _ in $(seq 1 100); do grep -q '^pronto' "$log" && break; sleep 0.1; done
    grep -q '^pronto' "$log" || falha "the stand-in did not start: $(cat "$log")"

    (cd "$(dirname "$exe")" && exec /usr/lib/wine/wine64 "$exe") &
    local pid=$!
    local janela
    janela="$(esperar_janela Quinzola 120)" || falha "[$cert] no window titled 'Quinzola'"
    sleep 2
    local antes
    antes="$(cor "$janela" "${gerar_xy[@]}")"
    xdotool mousemove --window "$janela" "${carregar_xy[@]}" click 1

    if [ "$nome" = recusa ]; then
        local erro
        erro="$(esperar_janela Erro 90)" || falha "[$cert] no 'Erro' box after the load"
        grep -q '^TLS' "$log" || falha "[$cert] the program never reached the stand-in"
        grep -q '^GET' "$log" && falha "[$cert] a request went out before the certificate was refused"
        echo "[$cert] refused after the handshake, and no request was sent"
        xdotool key --window "$erro" Return
        sleep 1
    else
        # Disabled until a load succeeds, then in the blue theme's colour.
        [ "$antes" != "$azul" ] || falha "[$cert] the generator's button was on before the load"
        local fim=$((SECONDS + 90)) depois="$antes"
        while ((SECONDS < fim)); do
            depois="$(cor "$janela" "${gerar_xy[@]}")"
            [ "$depois" = "$azul" ] && break
            esperar_janela Erro 1 >/dev/null && falha "[$cert] the load failed: an 'Erro' box"
        done
        grep -q '^GET' "$log" || falha "[$cert] the stand-in got no request"
        [ "$depois" = "$azul" ] || falha "[$cert] the generator's button is $depois, not $azul"
        sleep 2
        esperar_janela Erro 1 >/dev/null && falha "[$cert] an 'Erro' box after the load"
        echo "[$cert] loaded: $(grep -m1 '^GET' "$log"); the generator's button went from $antes to $depois"
        if [ -n "$captura" ]; then
            import -window root "$captura"
        fi
    fi

    # Close requests used to be lost now and then; the cause was the sender exiting before the X
    # server had read its request (fechar_janela.py now makes a round trip first), not Wine. As a
    # user would, a window still open is asked again, at most three times, and the log says so.
    local pedido
    for pedido in 1 2 3; do
        /usr/bin/python3 "$raiz/tests/install/fechar_janela.py" Quinzola 30 ||
            falha "[$cert] the window could not be closed"
        for _ in $(seq 1 200); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null || break
        xdotool search --onlyvisible --name '^Quinzola$' >/dev/null 2>&1 || break
        echo "[$cert] the window is still open 20 s after close request $pedido"
    done
    for _ in $(seq 1 400); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "windows still titled Quinzola: $(xdotool search --name '^Quinzola$' 2>/dev/null | wc -l)"
        WINEDEBUG=-all timeout 60 /usr/lib/wine/wine64 winedbg --command "bt all" 2>&1 |
            awk '/^Backtracing/ {p = /quinzola.exe/} p' | cut -c1-220 | head -200
        kill -9 "$pid"
        falha "[$cert] quinzola.exe did not end after its window was closed"
    fi
    local codigo=0
    wait "$pid" || codigo=$?
    kill "$pid_servidor" 2>/dev/null || true
    wait "$pid_servidor" 2>/dev/null || true
    [ "$codigo" -eq 0 ] || falha "[$cert] quinzola.exe exited with $codigo"
    echo "[$cert] quinzola.exe exited with 0"
}

caso recusa nao_confiavel
caso recusa outro_nome
caso carga valido
