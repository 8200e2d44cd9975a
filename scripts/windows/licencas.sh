# The licences folder of the Windows package: for every component it ships, the licence texts,
# Debian's copyright file, its version and the Debian source package it was built from, and an
# index, LEIA-ME.txt, naming the files each one is in. Sourced by scripts/build-windows;
# montar_pasta (pacote.sh) calls montar_licencas. Reads: the files the package folder got from
# copiar ($origem_de), each library's source folder and package ($pasta_de, $pacote_de), the
# host's dpkg database.

# Components that come ready-made from the host's (or a downloaded) Debian packages, by binary
# package: what the index calls them and their licence. A shipped file from any other package
# stops the build, so nothing goes out without its licence.
declare -A descricao_host=(
    [gcc-mingw-w64-x86-64-posix-runtime]="Bibliotecas de execução do GCC: libstdc++ e libgcc"
    [mingw-w64-x86-64-dev]="MinGW-w64: winpthreads e o código de partida que vai em cada programa"
    [fonts-roboto-unhinted]="Fontes Roboto"
    [fonts-symbola]="Fonte Symbola, recortada aos emoji da janela"
    [qt6-translations-l10n]="Traduções da Qt para o português do Brasil (qtbase_pt_BR.qm)"
)
declare -A licenca_host=(
    [gcc-mingw-w64-x86-64-posix-runtime]="GPL-3.0-or-later com a GCC Runtime Library Exception"
    [mingw-w64-x86-64-dev]="MIT (expat), ZPL-2.1 e outras licenças livres"
    [fonts-roboto-unhinted]="Apache-2.0"
    [fonts-symbola]="livre para qualquer uso"
    [qt6-translations-l10n]="GPL-3.0-only com a Qt GPL Exception 1.0"
)

# Where each file of the package came from (path in the package -> path on this machine).
declare -A origem_de

# copiar SOURCE FOLDER-IN-PACKAGE: copies a file into the package folder, recording its origin.
copiar() {
    local origem="$1" pasta="$2"
    cp "$origem" "$destino_pacote/$pasta/"
    origem_de["${pasta:+$pasta/}$(basename "$origem")"]="$origem"
}

# The common licence texts (GPL-3, Apache-2.0...) that Debian's copyright files in FOLDER name
# by their place on a Debian system, which Windows does not have.
textos_comuns() {
    local pasta="$1" nome
    for nome in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' \
        "$pasta"/copyright*.txt 2>/dev/null | sed 's|.*/||' | sort -u); do
        if [[ -f "/usr/share/common-licenses/$nome" ]]; then
            cp -L "/usr/share/common-licenses/$nome" "$pasta/$nome.txt"
        fi
    done
}

# entrada FOLDER DESCRIPTION VERSION LICENCE SOURCE-PACKAGE SOURCE-VERSION FILES...
entrada() {
    local pasta="$1" descricao="$2" versao="$3" licenca="$4" pacote="$5" versao_fonte="$6"
    shift 6
    {
        echo "$pasta/"
        echo "    $descricao, versão $versao"
        echo "    Licença: $licenca"
        echo "    Código-fonte: pacote-fonte \"$pacote\" do Debian, versão $versao_fonte"
        echo "        (apt-get source $pacote=$versao_fonte)"
        echo "    Arquivos: $*"
        echo
    } >>"$indice"
}

# montar_licencas PACKAGE-FOLDER LIBRARY...: the libraries are those built here.
montar_licencas() {
    local pacote_pasta="$1" l="$1/licencas"
    shift
    local bibliotecas_construidas=("$@")
    indice="$l/LEIA-ME.txt"
    rm -rf "$l"
    mkdir -p "$l/quinzola"
    cp "$raiz/LICENSE" "$l/quinzola/LICENSE.txt"
    cat >"$indice" <<TEXTO
Quinzola $versao_projeto

O Quinzola gera e confere jogos da loteria em que se sorteiam 15 dezenas de 1 a 25 e cada jogo
marca de 15 a 20 dezenas. Ele baixa o histórico oficial de sorteios, gera jogos com filtros,
confere um jogo contra todos os sorteios passados e salva os jogos numa planilha .xlsx ou num
PDF. Não faz apostas, não mexe com dinheiro e não guarda nada entre um uso e outro.

COMO ABRIR

Instalado, pelo menu Iniciar ("Quinzola"). Do zip, abra quinzola.exe na pasta descompactada,
com os outros arquivos ao lado dele. Funciona no Windows 10 e 11, 64 bits.

COMO USAR

1. Aperte "1. CARREGAR DADOS E SINCRONIZAR HISTÓRICO". Durante a carga, o cursor mostra
   que o programa está ocupado, mas a janela continua respondendo. Ao fim aparecem as cinco
   dezenas mais sorteadas e o número de concursos, e o botão fica verde.
2. Na aba "Gerador Inteligente", escreva quantos jogos quer em "Qtd Jogos" (vazio é um),
   escolha as dezenas por jogo (15 a 20) e os pares (5 a 12), marque "Apenas Inéditos
   (15 dezenas)" se quiser jogos de 15 que nunca saíram, e aperte "2. GERAR JOGOS COM FILTROS".
3. Na aba "Conferidor de Histórico", digite pelo menos 15 dezenas diferentes, separadas por
   espaço ou vírgula, e aperte "VERIFICAR PREMIAÇÕES PASSADAS": aparecem os concursos em que
   elas teriam feito 11 acertos ou mais.
4. Depois de gerar, "Salvar Excel" e "Salvar PDF" abrem a janela "Salvar como" do próprio
   Windows: escolha a pasta e o nome. O Windows põe a extensão se você não a escrever e pergunta
   antes de substituir um arquivo que já existe.

Tudo funciona pelo teclado: ao abrir, o foco já está no botão de carga; Tab e Shift+Tab andam
pelos controles, Espaço aperta o botão.

O QUE UM SALVAMENTO GARANTE

O arquivo é montado na memória, gravado num arquivo novo ao lado e só então posto no lugar do
antigo: uma falha ou uma queda de energia deixa o antigo ou o novo completo, nunca um arquivo
pela metade (só numa pasta que não deixa criar arquivos novos o arquivo é regravado no próprio
lugar, e uma falha no meio é avisada). A planilha é lida de volta e comparada com os jogos antes
de substituir qualquer coisa. O arquivo novo mantém a lista de acesso e os atributos do antigo.
Se o Excel estiver com o arquivo aberto, o Quinzola pede para fechá-lo e salvar de novo. Se o
Windows não conseguir pôr o arquivo novo no lugar do antigo (um antivírus segurando o arquivo,
por exemplo), o Quinzola nunca apaga a única cópia dos jogos: a mensagem diz o nome com que eles
ficaram salvos, na mesma pasta, e basta renomear esse arquivo. Quando não dá para salvar, uma
caixa "Erro" diz o motivo e o arquivo que já estava lá não é tocado.

SE A CARGA FALHAR

Uma caixa "Erro na carga: ..." diz o motivo e o que fazer; nada do que já estava na janela se
perde. Corrija o que a mensagem pede e aperte de novo o botão de carga. Antes disso o Quinzola
já fez sozinho até 3 tentativas, quando tentar de novo podia resolver. O servidor de resultados
costuma recusar conexões de fora do Brasil (status 403): use uma conexão no Brasil, sem VPN. Um
número no fim da mensagem, como "(código 7)", ajuda quem for ajudar você.

CONFERIR O DOWNLOAD

Junto dos arquivos vêm SHA256SUMS (os códigos SHA-256 de cada um) e SHA256SUMS.asc (a assinatura
dessa lista pelo mantenedor, que se confere com o Gpg4win). No PowerShell,
Get-FileHash .\quinzola-$versao_projeto-setup.exe tem de mostrar o mesmo código da linha desse
arquivo em SHA256SUMS.

O instalador, o quinzola.exe e o desinstalar.exe vêm com a assinatura digital do mantenedor.
Para conferir, clique com o botão direito no arquivo, escolha Propriedades e abra a guia
"Assinaturas digitais": o nome do signatário tem de ser o do mantenedor, e, em Detalhes, tem de
aparecer "Esta assinatura digital está OK". Ao abrir o instalador, o Windows mostra esse nome
como editor. Se ele disser "Editor desconhecido", se não houver a guia "Assinaturas digitais" ou
se a assinatura não for válida, o arquivo não é o do mantenedor: não o abra, apague-o e baixe de
novo. (Um pacote que você mesmo compilou a partir do código não vem assinado.)

LICENÇAS DO QUINZOLA $versao_projeto E DO QUE ELE TRAZ JUNTO

O Quinzola é distribuído sob a licença MIT: quinzola/LICENSE.txt.

Ele traz junto as bibliotecas, as fontes e o suporte de execução abaixo, cada um sob a sua
licença. A pasta de cada um guarda o texto da licença e o arquivo de copyright do Debian, que diz
de quem é cada parte e sob que termos (os textos de licenças comuns a que ele se refere estão na
mesma pasta).

Todos vêm do Debian 12. O código-fonte de cada um é o pacote-fonte do Debian indicado, que se
obtém num sistema Debian com "apt-get source PACOTE=VERSÃO" e que o arquivo histórico do Debian
guarda. As bibliotecas compiladas para este pacote trazem na sua pasta as alterações feitas aqui
(arquivos .patch) e a receita de compilação (receita.sh): com o código do Debian, é o que basta
para refazê-las. Isso vale em especial para a Qt, usada sob a LGPL-3.0: ela está nas DLLs Qt6*.dll
e nos plugins das subpastas, que podem ser trocados por outros compilados do mesmo código, com ou
sem alterações.

quinzola/
    Quinzola, versão $versao_projeto
    Licença: MIT
    Arquivos: quinzola.exe quinzola.ico

TEXTO
    # Files in the package, by the component they belong to.
    local -A arquivos_de=()
    local arquivo origem chave_componente dono
    while read -r arquivo; do
        origem="${origem_de[$arquivo]:-}"
        case "$arquivo" in
        quinzola.exe | quinzola.ico | licencas/*) continue ;;
        fonts/emoji.ttf) chave_componente=fonts-symbola ;;
        *)
            [[ -n "$origem" ]] || { log "licences: no origin recorded for $arquivo"; return 1; }
            ;;
        esac
        if [[ "$arquivo" == fonts/emoji.ttf ]]; then
            :
        elif [[ "$origem" == "${prefixo[qtbase]}"/* ]]; then
            chave_componente=qtbase
        else
            dono="$(dpkg -S "$origem" 2>/dev/null | head -1 | cut -d: -f1)"
            [[ -n "${descricao_host[$dono]:-}" ]] || {
                log "licences: $arquivo comes from package '$dono', which has no licence entry"
                return 1
            }
            chave_componente="$dono"
        fi
        arquivos_de[$chave_componente]+="${arquivos_de[$chave_componente]:+ }$arquivo"
    done < <(cd "$pacote_pasta" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)

    # The libraries built here: Qt as DLLs, the rest inside quinzola.exe.
    local nome pacote pasta
    for nome in "${bibliotecas_construidas[@]}"; do
        pacote="${pacote_de[$nome]}"
        pasta="$l/$pacote"
        mkdir -p "$pasta"
        if [[ -f "${pasta_de[$pacote]}/debian/copyright" ]]; then
            cp "${pasta_de[$pacote]}/debian/copyright" "$pasta/copyright.txt"
        fi
        "licencas_$nome" "${pasta_de[$pacote]}" "$pasta"
        cp "$raiz/scripts/windows/$nome.sh" "$pasta/receita.sh"
        compgen -G "$raiz/scripts/windows/$nome-*.patch" >/dev/null &&
            cp "$raiz/scripts/windows/$nome"-*.patch "$pasta/"
        textos_comuns "$pasta"
        entrada "$pacote" "${descricao_de[$nome]}" \
            "$(sed -E 's/^[0-9]+://; s/-[^-]*$//; s/[.+~]dfsg.*$//' <<<"${versao_de[$pacote]}")" \
            "${licenca_de[$nome]}" "$pacote" "${versao_debian_de[$pacote]}" \
            "${arquivos_de[$nome]:-quinzola.exe (ligada dentro do programa)}"
    done

    # The components taken ready-made: the MinGW-w64 start-up code is in every program even
    # when no DLL of it is shipped.
    arquivos_de[mingw-w64-x86-64-dev]="${arquivos_de[mingw-w64-x86-64-dev]:-quinzola.exe}"
    local binario fonte_pacote versao copyright
    # shellcheck disable=SC2016 # dpkg-query's own ${field} syntax
    for binario in $(printf '%s\n' "${!descricao_host[@]}" | LC_ALL=C sort); do
        [[ -n "${arquivos_de[$binario]:-}" ]] || continue
        if [[ "$binario" == fonts-symbola ]]; then
            # Downloaded, not installed: its control fields and files are in the cache.
            local deb campo versao_fonte
            deb="$(compgen -G "$cache/fontes/fonts-symbola_*.deb" | head -1)"
            versao="$(dpkg-deb -f "$deb" Version)"
            # "Source: NAME (VERSION)" when the source's version differs; NAME alone if not.
            campo="$(dpkg-deb -f "$deb" Source)"
            fonte_pacote="${campo%% *}"
            versao_fonte="$versao"
            if [[ "$campo" == *"("*")" ]]; then
                versao_fonte="${campo##*(}"
                versao_fonte="${versao_fonte%)}"
            fi
            copyright="$cache/fontes/symbola/usr/share/doc/fonts-symbola/copyright"
            entrada_host "$binario" "${fonte_pacote:-$binario}" "$versao" "$versao_fonte" \
                "$copyright" "${arquivos_de[$binario]}"
        else
            entrada_host "$binario" "$(dpkg-query -W -f='${source:Package}' "$binario")" \
                "$(dpkg-query -W -f='${Version}' "$binario")" \
                "$(dpkg-query -W -f='${source:Version}' "$binario")" \
                "/usr/share/doc/$binario/copyright" "${arquivos_de[$binario]}"
        fi
    done
}

# entrada_host BINARY-PACKAGE SOURCE-PACKAGE VERSION SOURCE-VERSION COPYRIGHT-FILE FILES
entrada_host() {
    local pasta="$l/$1"
    mkdir -p "$pasta"
    cp "$5" "$pasta/copyright.txt"
    textos_comuns "$pasta"
    entrada "$1" "${descricao_host[$1]}" "$3" "${licenca_host[$1]}" "$2" "$4" "$6"
}
