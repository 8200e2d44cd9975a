# Builds the AppStream metainfo file from its template: one release per entry of the Debian
# changelog, newest first, with the entry's items as its notes; and, when the release's pictures
# have a public address, the screenshots found there.
# cmake -DMODELO=<metainfo.xml.in> -DCHANGELOG=<changelog> -DSAIDA=<out.xml> -DID=<component id>
#       [-DURL_CAPTURAS=https://.../] -P metainfo.cmake
foreach(_variavel MODELO CHANGELOG SAIDA ID)
    if(NOT ${_variavel})
        message(FATAL_ERROR "metainfo.cmake: ${_variavel} is not set")
    endif()
endforeach()

function(escapar_xml saida texto)
    string(REPLACE "&" "&amp;" texto "${texto}")
    string(REPLACE "<" "&lt;" texto "${texto}")
    string(REPLACE ">" "&gt;" texto "${texto}")
    set(${saida} "${texto}" PARENT_SCOPE)
endfunction()

set(_meses Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(QUINZOLA_VERSOES_APPSTREAM "")
set(_versao "")
set(_itens "")
set(_item "")
# A line of its own each, blank ones too: an item ends at the next item or the trailer.
file(STRINGS "${CHANGELOG}" _linhas ENCODING UTF-8)
foreach(_linha IN LISTS _linhas)
    if(_linha MATCHES "^quinzola \\(([^)]+)\\) ")
        if(_versao)
            message(FATAL_ERROR "${CHANGELOG}: the entry for ${_versao} has no trailer")
        endif()
        set(_versao "${CMAKE_MATCH_1}")
        set(_itens "")
        set(_item "")
    elseif(_linha MATCHES "^  \\* (.*)$")
        if(_item)
            list(APPEND _itens "${_item}")
        endif()
        set(_item "${CMAKE_MATCH_1}")
    elseif(_linha MATCHES "^    +(.*)$" AND _item)
        string(APPEND _item " ${CMAKE_MATCH_1}")
    elseif(_linha MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        if(NOT _versao)
            message(FATAL_ERROR "${CHANGELOG}: a trailer with no entry above it: ${_linha}")
        endif()
        if(_item)
            list(APPEND _itens "${_item}")
        endif()
        list(FIND _meses "${CMAKE_MATCH_2}" _mes)
        if(_mes LESS 0)
            message(FATAL_ERROR "${CHANGELOG}: unknown month in: ${_linha}")
        endif()
        math(EXPR _mes "${_mes} + 1")
        string(LENGTH "${_mes}" _tamanho)
        if(_tamanho EQUAL 1)
            set(_mes "0${_mes}")
        endif()
        set(_dia "${CMAKE_MATCH_1}")
        string(LENGTH "${_dia}" _tamanho)
        if(_tamanho EQUAL 1)
            set(_dia "0${_dia}")
        endif()
        escapar_xml(_versao_xml "${_versao}")
        string(APPEND QUINZOLA_VERSOES_APPSTREAM
               "    <release version=\"${_versao_xml}\" date=\"${CMAKE_MATCH_3}-${_mes}-${_dia}\">\n"
               "      <description>\n        <ul>\n")
        foreach(_texto IN LISTS _itens)
            escapar_xml(_texto "${_texto}")
            string(APPEND QUINZOLA_VERSOES_APPSTREAM "          <li>${_texto}</li>\n")
        endforeach()
        string(APPEND QUINZOLA_VERSOES_APPSTREAM "        </ul>\n      </description>\n    </release>\n")
        set(_versao "")
        set(_itens "")
        set(_item "")
    elseif(_linha MATCHES "^ -- ")
        message(FATAL_ERROR "${CHANGELOG}: a trailer whose date cannot be read: ${_linha}")
    endif()
endforeach()
if(_versao)
    message(FATAL_ERROR "${CHANGELOG}: the entry for ${_versao} has no trailer")
endif()
if(NOT QUINZOLA_VERSOES_APPSTREAM)
    message(FATAL_ERROR "${CHANGELOG}: no complete entry")
endif()
string(REGEX REPLACE "\n$" "" QUINZOLA_VERSOES_APPSTREAM "${QUINZOLA_VERSOES_APPSTREAM}")

# The pictures of both tabs in docs/, as they are published with the release.
set(QUINZOLA_CAPTURAS_APPSTREAM "")
if(URL_CAPTURAS)
    if(NOT URL_CAPTURAS MATCHES "^https://[^ <>&\"]+/$")
        message(FATAL_ERROR "URL_CAPTURAS must be an https address ending in /: ${URL_CAPTURAS}")
    endif()
    set(QUINZOLA_CAPTURAS_APPSTREAM "  <screenshots>
    <screenshot type=\"default\">
      <caption>Generating five 16-number bets with 8 even numbers</caption>
      <caption xml:lang=\"pt-BR\">Gerando cinco jogos de 16 dezenas com 8 pares</caption>
      <image type=\"source\" width=\"850\" height=\"850\">${URL_CAPTURAS}gerador.png</image>
    </screenshot>
    <screenshot>
      <caption>Checking a bet against every past draw</caption>
      <caption xml:lang=\"pt-BR\">Conferindo um jogo contra todos os sorteios passados</caption>
      <image type=\"source\" width=\"850\" height=\"850\">${URL_CAPTURAS}conferidor.png</image>
    </screenshot>
  </screenshots>")
endif()

set(QUINZOLA_ID_APPSTREAM "${ID}")
configure_file("${MODELO}" "${SAIDA}" @ONLY)
