"""The page's self-update line in the real window: from the check to "Pronto! Reiniciando…", the
running executable replaced by the signed package and the relaunch starting the new one."""

import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from torvanel_e2e import EXECUTAVEL, FONTE, Torvanel, esperar, porta_livre

DOWNLOAD = os.path.join(FONTE, "tests", "fixtures", "download")
CHAVE = os.path.join(FONTE, "tests", "fixtures", "chaves", "updater.key")

# The new version: a stand-in that reports its version where the test can read it.
PACOTE = '#!/bin/sh\necho "0.141.0" > "$TORVANEL_E2E_NOVO"\n'



def vivo(pid):
    """Whether process `pid` still runs (a zombie, or one gone while we read it, does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False

class Nginx:
    """nginx over TLS (the test root's certificate for 127.0.0.1) serving one folder."""

    def __init__(self, raiz, prefixo):
        self.porta = porta_livre()
        os.makedirs(os.path.join(prefixo, "temp"), exist_ok=True)
        conf = os.path.join(prefixo, "nginx.conf")
        with open(conf, "w") as f:
            f.write(f"""daemon off; master_process off; worker_processes 1;
pid {prefixo}/nginx.pid; error_log {prefixo}/error.log warn;
events {{ worker_connections 64; }}
http {{ access_log off; default_type application/octet-stream;
  client_body_temp_path {prefixo}/temp/b; proxy_temp_path {prefixo}/temp/p;
  fastcgi_temp_path {prefixo}/temp/f; uwsgi_temp_path {prefixo}/temp/u; scgi_temp_path {prefixo}/temp/s;
  server {{ listen 127.0.0.1:{self.porta} ssl;
    ssl_certificate {DOWNLOAD}/servidor.pem; ssl_certificate_key {DOWNLOAD}/servidor.key;
    root {raiz}; }} }}
""")
        self.proc = subprocess.Popen(["nginx", "-p", prefixo, "-c", conf, "-e", f"{prefixo}/error.log"])

        def aceita():
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.porta)) == 0
        esperar(aceita, 10, descricao="nginx")

    def url(self, caminho):
        return f"https://127.0.0.1:{self.porta}/{caminho}"

    def parar(self):
        self.proc.terminate()
        self.proc.wait(10)


class AutoAtualizacao(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="torvanel-e2e-updater-")
        self.addCleanup(shutil.rmtree, self.base, True)
        www = os.path.join(self.base, "www")
        os.makedirs(www)
        self.nginx = Nginx(www, os.path.join(self.base, "nginx"))
        self.addCleanup(self.nginx.parar)
        with open(os.path.join(www, "pacote"), "w") as f:
            f.write(PACOTE)
        subprocess.run([os.path.join(FONTE, "tools", "updater", "publicar"), os.path.join(www, "pacote"),
                        "0.141.0", self.nginx.url("pacote"), CHAVE, "Novidades", www],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        # The launcher runs from a folder of its own, which the update may write.
        self.pasta = os.path.join(self.base, "instalado")
        os.makedirs(self.pasta)
        self.exe = os.path.join(self.pasta, "torvanel")
        shutil.copy2(EXECUTAVEL, self.exe)
        self.marca_nova = os.path.join(self.base, "nova-versao")

    def test_da_procura_ao_reinicio(self):
        env = {"TORVANEL_TESTE_UPDATER_ENDPOINT": self.nginx.url("latest.json"),
               "TORVANEL_E2E_NOVO": self.marca_nova}
        with Torvanel(env=env, executavel=self.exe) as t:
            t.esperar_pagina("launcher.html")
            # Every text of the line from now on; the relaunch waits a moment so that the last
            # text can be read before the process is replaced.
            primeiro = t.executar("""
                const tx = document.getElementById('attTx');
                window.__att = [tx.textContent];
                new MutationObserver(() => window.__att.push(tx.textContent))
                    .observe(tx, {childList: true, characterData: true, subtree: true});
                const p = ponte.process;
                ponte.process = {exit: p.exit,
                                 relaunch: () => new Promise((r) => setTimeout(r, 1500)).then(p.relaunch)};
                return tx.textContent;""")
            self.assertIn(primeiro, ["Procurando atualização…", "Versão nova: 0.141.0."])
            esperar(lambda: t.executar("return document.getElementById('attTx').textContent")
                    == "Versão nova: 0.141.0.", 30, descricao="a versão nova")
            self.assertFalse(t.executar("return document.getElementById('attBt').hidden"))
            antigo = t.pids_launcher()
            self.assertTrue(antigo)
            t.executar("document.getElementById('attBt').click()")
            textos = esperar(lambda: (lambda v: v if v and v[-1] == "Pronto! Reiniciando…" else None)(
                t.executar("return window.__att")), 30, descricao="Pronto! Reiniciando…")
            # The relaunch starts the new program, and the old launcher ends.
            esperar(lambda: os.path.exists(self.marca_nova), 20, descricao="o programa novo")
            esperar(lambda: not any(vivo(p) for p in antigo), 20, descricao="o fim do launcher antigo")
            t.sessao = None
        depois = textos[textos.index("Versão nova: 0.141.0."):] if "Versão nova: 0.141.0." in textos else textos
        self.assertTrue(any(x.startswith("Baixando… ") and x.endswith("%") for x in depois), textos)
        self.assertEqual(depois[-2:], ["Instalando…", "Pronto! Reiniciando…"], textos)
        # The new program was put in place and the relaunch started it.
        with open(self.marca_nova) as f:
            self.assertEqual(f.read(), "0.141.0\n")
        with open(self.exe) as f:
            self.assertEqual(f.read(), PACOTE)
        self.assertEqual(os.listdir(self.pasta), ["torvanel"])


if __name__ == "__main__":
    unittest.main()
