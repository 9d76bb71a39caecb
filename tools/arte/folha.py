#!/usr/bin/env python3
"""Contact sheet of the nine icons and the application icon, enlarged, for looking at the art."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gerar  # noqa: E402
from png import Tela, grava_png  # noqa: E402

fator = 5
cel = 80 * fator + 10
folha = Tela(cel * 5, cel * 2, (40, 30, 60, 255))
itens = [(n, d(s)) for n, s, d in gerar.ICONES] + [("app", gerar.icone_aplicativo())]
for i, (nome, t) in enumerate(itens):
    g = t.escalada(fator)
    ox, oy = (i % 5) * cel + 5, (i // 5) * cel + 5
    for y in range(g.h):
        for x in range(g.w):
            c = g.get(x, y)
            if c[3]:
                folha.put(ox + x, oy + y, c)
grava_png(sys.argv[1] if len(sys.argv) > 1 else "/tmp/folha.png", folha)
