"""Checks a multi-file winget manifest against the fields and forms its schema (1.28.0) requires.

Usage: winget_campos.py FOLDER
FOLDER holds the version file, the installer file and one locale file per locale. Prints one line
per fault and exits 1 if there is any. The required fields and patterns are those of the
schema files manifest.{version,installer,defaultLocale,locale}.1.28.0.json of winget-cli.
"""

import pathlib
import re
import sys

import yaml

ESQUEMA = "1.28.0"
IDENTIFICADOR = r"^[^\.\s\\/:\*\?\"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?\"<>\|\x01-\x1f]{1,32}){1,7}$"
VERSAO = r"^[^\\/:\*\?\"<>\|\x01-\x1f]+$"
LOCALE = r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"
NUMERO = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
VERSAO_ESQUEMA = rf"^{NUMERO}(\.{NUMERO}){{2}}$"
URL = r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$"

OBRIGATORIOS = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                  "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion"],
    "locale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "ManifestType",
               "ManifestVersion"],
}
# Lengths the schema bounds, (min, max).
TAMANHOS = {"Publisher": (2, 256), "PackageName": (2, 256), "License": (3, 512),
            "ShortDescription": (3, 256), "Description": (3, 10000), "Copyright": (3, 512),
            "Moniker": (1, 40)}
ENUMS = {"InstallerType": {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn",
                           "pwa", "portable", "font"},
         "Scope": {"user", "machine"},
         "UpgradeBehavior": {"install", "uninstallPrevious", "deny"},
         "Architecture": {"x86", "x64", "arm", "arm64", "neutral"}}

faltas = []


def falta(arquivo, texto):
    faltas.append(f"{arquivo.name}: {texto}")


def conferir(arquivo, dados):
    tipo = dados.get("ManifestType")
    if tipo not in OBRIGATORIOS:
        falta(arquivo, f"unknown ManifestType {tipo!r}")
        return
    for campo in OBRIGATORIOS[tipo]:
        if dados.get(campo) in (None, "", []):
            falta(arquivo, f"no {campo}")
    padroes = {"PackageIdentifier": IDENTIFICADOR, "PackageVersion": VERSAO,
               "DefaultLocale": LOCALE, "PackageLocale": LOCALE,
               "ManifestVersion": VERSAO_ESQUEMA}
    for campo, padrao in padroes.items():
        if campo in dados and not re.fullmatch(padrao, str(dados[campo])):
            falta(arquivo, f"{campo} {dados[campo]!r} is not of the schema's form")
    if dados.get("ManifestVersion") != ESQUEMA:
        falta(arquivo, f"ManifestVersion is {dados.get('ManifestVersion')!r}, not {ESQUEMA}")
    for campo, (minimo, maximo) in TAMANHOS.items():
        if campo in dados and not minimo <= len(str(dados[campo])) <= maximo:
            falta(arquivo, f"{campo} is not {minimo} to {maximo} characters long")
    for campo, valores in ENUMS.items():
        if campo in dados and dados[campo] not in valores:
            falta(arquivo, f"{campo} {dados[campo]!r} is not one of the schema's values")
    if tipo == "installer":
        instaladores = dados.get("Installers") or []
        if not isinstance(instaladores, list) or not instaladores:
            falta(arquivo, "Installers is not a list of at least one installer")
            return
        for i, instalador in enumerate(instaladores):
            for campo in ("Architecture", "InstallerUrl", "InstallerSha256"):
                if not instalador.get(campo):
                    falta(arquivo, f"installer {i} has no {campo}")
            if instalador.get("Architecture") not in ENUMS["Architecture"]:
                falta(arquivo, f"installer {i}'s Architecture is not one of the schema's values")
            if not re.fullmatch(URL, str(instalador.get("InstallerUrl", ""))):
                falta(arquivo, f"installer {i}'s InstallerUrl is not an address")
            if not re.fullmatch(r"^[A-Fa-f0-9]{64}$", str(instalador.get("InstallerSha256", ""))):
                falta(arquivo, f"installer {i}'s InstallerSha256 is not a SHA-256")
        tipo_instalador = dados.get("InstallerType") or all(
            i.get("InstallerType") for i in instaladores)
        if not tipo_instalador:
            falta(arquivo, "no InstallerType at the root or in every installer")
        for codigo in dados.get("ExpectedReturnCodes") or []:
            if not codigo.get("InstallerReturnCode") or not codigo.get("ReturnResponse"):
                falta(arquivo, "an ExpectedReturnCodes entry lacks its code or its response")


pasta = pathlib.Path(sys.argv[1])
manifestos = {}
for arquivo in sorted(pasta.glob("*.yaml")):
    texto = arquivo.read_text(encoding="utf-8")
    if not texto.startswith("# yaml-language-server: $schema=https://aka.ms/winget-manifest."):
        falta(arquivo, "does not name its schema on its first line")
    dados = yaml.safe_load(texto)
    if not isinstance(dados, dict):
        falta(arquivo, "is not a YAML mapping")
        continue
    conferir(arquivo, dados)
    manifestos[arquivo] = dados

tipos = [d.get("ManifestType") for d in manifestos.values()]
for tipo in ("version", "installer", "defaultLocale"):
    if tipos.count(tipo) != 1:
        falta(pasta, f"{tipos.count(tipo)} {tipo} files, not one")
chaves = {(d.get("PackageIdentifier"), d.get("PackageVersion")) for d in manifestos.values()}
if len(chaves) != 1:
    falta(pasta, f"the files name different packages or versions: {sorted(map(str, chaves))}")
versao = [d for d in manifestos.values() if d.get("ManifestType") == "version"]
padrao = [d for d in manifestos.values() if d.get("ManifestType") == "defaultLocale"]
if versao and padrao and versao[0].get("DefaultLocale") != padrao[0].get("PackageLocale"):
    falta(pasta, "the version file's DefaultLocale is not the defaultLocale file's locale")
locales = [d.get("PackageLocale") for d in manifestos.values() if "PackageLocale" in d]
if len(locales) != len(set(locales)):
    falta(pasta, "two locale files for one locale")
for arquivo, dados in manifestos.items():
    identificador = dados.get("PackageIdentifier", "")
    tipo = dados.get("ManifestType")
    esperado = {"version": f"{identificador}.yaml",
                "installer": f"{identificador}.installer.yaml"}.get(
        tipo, f"{identificador}.locale.{dados.get('PackageLocale')}.yaml")
    if arquivo.name != esperado:
        falta(arquivo, f"should be named {esperado}")

for linha in faltas:
    print(linha)
sys.exit(1 if faltas else 0)
