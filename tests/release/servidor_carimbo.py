"""A local RFC 3161 time-stamp server for the signing tests: openssl ts answers each query.

Usage: servidor_carimbo.py TSA-CONFIG PORT-FILE LOG-FILE
Listens on 127.0.0.1 on a port the system picks, writes the port to PORT-FILE once it listens,
and appends one line per answered query to LOG-FILE. Runs until it is killed.
"""

import http.server
import os
import subprocess
import sys
import tempfile

configuracao, arquivo_porta, arquivo_log = sys.argv[1:4]


class Carimbo(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length", "0"))
        pedido = self.rfile.read(tamanho)
        with tempfile.TemporaryDirectory() as pasta:
            entrada = os.path.join(pasta, "pedido.tsq")
            saida = os.path.join(pasta, "resposta.tsr")
            with open(entrada, "wb") as f:
                f.write(pedido)
            feito = subprocess.run(
                ["openssl", "ts", "-reply", "-config", configuracao,
                 "-queryfile", entrada, "-out", saida],
                capture_output=True, check=False)
            if feito.returncode != 0:
                self.send_error(500, "openssl ts failed")
                return
            with open(saida, "rb") as f:
                resposta = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(resposta)))
        self.end_headers()
        self.wfile.write(resposta)
        with open(arquivo_log, "a", encoding="utf-8") as log:
            log.write(f"carimbo {len(pedido)} {len(resposta)}\n")

    def log_message(self, *args):
        pass


servidor = http.server.HTTPServer(("127.0.0.1", 0), Carimbo)
with open(arquivo_porta + ".novo", "w", encoding="utf-8") as f:
    f.write(str(servidor.server_address[1]))
os.replace(arquivo_porta + ".novo", arquivo_porta)
servidor.serve_forever()
