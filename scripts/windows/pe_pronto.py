"""Makes unsigned PE files ready for an Authenticode signature, in place.

Usage: pe_pronto.py FILE...
Signing pads a PE file with zeros to a multiple of 8 bytes and writes its PE checksum; removing
the signature (osslsigncode remove-signature) keeps both. Done here first, on the unsigned file,
the signed file stripped of its signature is this file byte for byte. A file that already
carries a signature, or is no PE file, is refused.
"""

import array
import struct
import sys


def checksum(dados, campo):
    """The PE checksum (as Windows' CheckSumMappedFile computes it), the field itself as zero."""
    copia = bytearray(dados)
    copia[campo:campo + 4] = b"\0\0\0\0"
    if len(copia) % 2:
        copia.append(0)
    palavras = array.array("H")
    palavras.frombytes(bytes(copia))
    if sys.byteorder != "little":
        palavras.byteswap()
    soma = sum(palavras)
    while soma > 0xFFFF:
        soma = (soma & 0xFFFF) + (soma >> 16)
    return (soma + len(dados)) & 0xFFFFFFFF


def preparar(caminho):
    with open(caminho, "rb") as f:
        dados = bytearray(f.read())
    if dados[:2] != b"MZ" or len(dados) < 0x40:
        raise SystemExit(f"pe_pronto: {caminho} is not a PE file")
    pe = struct.unpack_from("<I", dados, 0x3C)[0]
    if dados[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(f"pe_pronto: {caminho} is not a PE file")
    opcional = pe + 24
    magico = struct.unpack_from("<H", dados, opcional)[0]
    if magico not in (0x10B, 0x20B):
        raise SystemExit(f"pe_pronto: {caminho} has an unknown optional header")
    # The certificate table is the fifth data directory.
    tabela = opcional + (96 if magico == 0x10B else 112) + 4 * 8
    if struct.unpack_from("<II", dados, tabela) != (0, 0):
        raise SystemExit(f"pe_pronto: {caminho} is already signed")
    dados.extend(b"\0" * (-len(dados) % 8))
    campo = opcional + 64
    struct.pack_into("<I", dados, campo, checksum(dados, campo))
    with open(caminho, "wb") as f:
        f.write(dados)


for arquivo in sys.argv[1:]:
    preparar(arquivo)
