#!/usr/bin/env python3
"""Draws the launcher's pixel art: the page background, the nine icons and the application icons.

Run from anywhere: python3 tools/arte/gerar.py. It writes app/abertura_fundo.png, app/icones/*.png
and icons/*. The drawing is deterministic (a fixed random seed), so the files only change when
this script does.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png import Tela, grava_png, grava_ico  # noqa: E402

RAIZ = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Golden style shared by the icons.
CONTORNO = (42, 22, 6, 255)
OURO_CLARO = (255, 240, 190, 255)
OURO1 = (255, 222, 130, 255)
OURO2 = (240, 190, 80, 255)
OURO3 = (196, 134, 48, 255)
OURO4 = (128, 78, 24, 255)


def mistura(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3)) + (255,)


def icone_engrenagem(s):
    t = Tela(s, s)
    c = (s - 1) / 2
    dentes = 8
    r_ext, r_int, r_furo = s * 0.46, s * 0.35, s * 0.13
    for y in range(s):
        for x in range(s):
            dx, dy = x - c, y - c
            d = math.hypot(dx, dy)
            ang = math.atan2(dy, dx)
            fase = (ang * dentes / (2 * math.pi)) % 1.0
            raio = r_ext if 0.2 < fase < 0.7 else r_int
            if r_furo < d <= raio:
                # light from the top left
                luz = (-dx - dy) / (2 * s * 0.46)
                if d > r_int - 1.5 and raio == r_int:
                    cor = OURO3
                elif luz > 0.25:
                    cor = OURO1
                elif luz > -0.1:
                    cor = OURO2
                elif luz > -0.4:
                    cor = OURO3
                else:
                    cor = OURO4
                t.put(x, y, cor)
    t.anel(c, c, r_int * 0.62, r_int * 0.78, OURO4)
    t.anel(c, c, r_furo, r_furo + 1.5, OURO4)
    t.put(int(c - s * 0.2), int(c - s * 0.2), OURO_CLARO)
    t.put(int(c - s * 0.2) + 1, int(c - s * 0.2), OURO_CLARO)
    t.contorno(CONTORNO)
    return t


def icone_livro_pena(s):
    t = Tela(s, s)
    papel, papel2, sombra = (250, 238, 205, 255), (226, 204, 160, 255), (170, 140, 96, 255)
    capa = (130, 42, 36, 255)
    c = s // 2
    base = int(s * 0.78)
    topo = int(s * 0.40)
    # cover under the pages
    t.poligono([(s * 0.06, topo + s * 0.08), (c, topo + s * 0.16), (s * 0.94, topo + s * 0.08),
                (s * 0.94, base + s * 0.08), (c, base + s * 0.14), (s * 0.06, base + s * 0.08)], capa)
    # the two pages, curved at the top
    for x in range(int(s * 0.09), int(s * 0.91)):
        dist = abs(x - c) / (s * 0.41)
        y0 = topo + int(s * 0.08 * (1 - dist) + s * 0.02 * dist * dist * 3)
        y1 = base + int(s * 0.06 * (1 - dist))
        for y in range(y0, y1):
            cor = papel if x < c else papel2
            if abs(x - c) < 2:
                cor = sombra
            t.put(x, y, cor)
    # writing lines
    for i in range(4):
        yy = topo + int(s * 0.16) + i * int(s * 0.08)
        t.rect(int(s * 0.16), yy, int(c - s * 0.07), yy, sombra)
        t.rect(int(c + s * 0.07), yy, int(s * 0.84), yy, sombra)
    # gold corners on the cover
    t.rect(int(s * 0.06), base + int(s * 0.05), int(s * 0.14), base + int(s * 0.08), OURO2)
    t.rect(int(s * 0.86), base + int(s * 0.05), int(s * 0.94), base + int(s * 0.08), OURO2)
    # the quill: a white feather rising from the right page, a golden nib
    x0, y0 = s * 0.58, s * 0.60
    x1, y1 = s * 0.90, s * 0.06
    comp = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / comp, (y1 - y0) / comp
    nx, ny = -uy, ux
    for i in range(int(comp)):
        px, py = x0 + ux * i, y0 + uy * i
        larg = 0 if i < comp * 0.2 else s * 0.09 * math.sin(math.pi * (i - comp * 0.2) / (comp * 0.8))
        for k in range(-int(larg), int(larg) + 1):
            cor = (245, 245, 250, 255) if k < 0 else (200, 205, 225, 255)
            t.put(px + nx * k, py + ny * k, cor)
        t.put(px, py, (150, 120, 90, 255) if i > comp * 0.2 else OURO2)
    t.linha(x0, y0, x0 + ux * comp * 0.2, y0 + uy * comp * 0.2, OURO3)
    t.contorno(CONTORNO)
    return t


def icone_porta(s):
    t = Tela(s, s)
    madeira = [(120, 72, 38, 255), (142, 88, 46, 255), (102, 60, 30, 255)]
    pedra, pedra2 = (128, 122, 140, 255), (96, 90, 108, 255)
    x0, x1 = int(s * 0.10), int(s * 0.62)
    y_arco = int(s * 0.34)
    y1 = int(s * 0.92)
    cx = (x0 + x1) / 2
    r = (x1 - x0) / 2
    # stone frame
    for y in range(int(y_arco - r - 3), y1 + 1):
        for x in range(x0 - 3, x1 + 4):
            dentro = (y >= y_arco and x0 - 3 <= x <= x1 + 3) or math.hypot(x - cx, y - y_arco) <= r + 3
            if dentro:
                t.put(x, y, pedra if ((x // 4 + y // 3) % 2) else pedra2)
    # door planks
    for y in range(int(y_arco - r), y1 + 1):
        for x in range(x0, x1 + 1):
            if y >= y_arco or math.hypot(x - cx, y - y_arco) <= r:
                tabua = (x - x0) // max(3, int(s * 0.085))
                cor = madeira[tabua % 3]
                if (x - x0) % max(3, int(s * 0.085)) == 0:
                    cor = (70, 40, 20, 255)
                t.put(x, y, cor)
    # iron bands with rivets
    for yb in (int(y_arco + s * 0.02), int(y1 - s * 0.14)):
        t.rect(x0, yb, x1, yb + max(2, s // 26), (70, 72, 84, 255))
        for xr in range(x0 + 2, x1, max(4, s // 9)):
            t.put(xr, yb, (170, 172, 190, 255))
    # ring handle
    t.anel(x1 - s * 0.10, y_arco + s * 0.25, 1.5, 3.2, OURO2)
    # golden arrow pointing out to the right
    ya = int(s * 0.60)
    t.rect(int(s * 0.44), ya - int(s * 0.05), int(s * 0.76), ya + int(s * 0.05), OURO2)
    t.rect(int(s * 0.44), ya - int(s * 0.05), int(s * 0.76), ya - int(s * 0.03), OURO1)
    t.poligono([(s * 0.74, ya - s * 0.17), (s * 0.97, ya + 0.5), (s * 0.74, ya + s * 0.17 + 1)], OURO2)
    t.poligono([(s * 0.74, ya - s * 0.17), (s * 0.97, ya + 0.5), (s * 0.74, ya - s * 0.02)], OURO1)
    t.contorno(CONTORNO)
    return t


def icone_pergaminho(s):
    t = Tela(s, s)
    papel, papel2, papel3 = (248, 232, 190, 255), (228, 200, 148, 255), (188, 150, 96, 255)
    x0, x1 = int(s * 0.16), int(s * 0.84)
    y0, y1 = int(s * 0.20), int(s * 0.80)
    # sheet
    for y in range(y0, y1 + 1):
        onda = int(math.sin((y - y0) / (y1 - y0) * math.pi * 2) * s * 0.02)
        for x in range(x0 + onda, x1 + onda + 1):
            t.put(x, y, papel if x < (x0 + x1) * 0.62 else papel2)
    for i in range(5):
        yy = y0 + int(s * 0.14) + i * int(s * 0.085)
        t.rect(x0 + int(s * 0.08), yy, x1 - int(s * 0.10) - (i % 2) * int(s * 0.1), yy, papel3)
    # top and bottom rolls
    for yr in (y0, y1):
        for x in range(x0 - int(s * 0.06), x1 + int(s * 0.07)):
            for k in range(-int(s * 0.07), int(s * 0.07) + 1):
                cor = papel if k < -s * 0.02 else (papel2 if k < s * 0.03 else papel3)
                t.put(x, yr + k, cor)
        t.disco(x0 - s * 0.06, yr, s * 0.07, papel3)
        t.disco(x1 + s * 0.07, yr, s * 0.07, papel3)
        t.disco(x1 + s * 0.07, yr, s * 0.03, (130, 90, 50, 255))
    # red wax seal with a ribbon
    sx, sy = s * 0.64, s * 0.66
    t.poligono([(sx - s * 0.08, sy), (sx - s * 0.13, sy + s * 0.26), (sx - s * 0.04, sy + s * 0.2), (sx, sy)], (170, 30, 40, 255))
    t.poligono([(sx + s * 0.08, sy), (sx + s * 0.13, sy + s * 0.26), (sx + s * 0.04, sy + s * 0.2), (sx, sy)], (150, 24, 34, 255))
    t.disco(sx, sy, s * 0.13, (200, 40, 44, 255))
    t.disco(sx - 1, sy - 1, s * 0.08, (226, 70, 66, 255))
    t.disco(sx, sy, s * 0.045, (150, 24, 34, 255))
    t.put(sx - s * 0.06, sy - s * 0.07, (255, 150, 140, 255))
    t.contorno(CONTORNO)
    return t


def icone_elmo(s):
    t = Tela(s, s)
    aco = [(232, 236, 246, 255), (188, 194, 212, 255), (140, 146, 168, 255), (90, 94, 116, 255)]
    c = (s - 1) / 2
    topo, base = s * 0.10, s * 0.90
    for y in range(int(topo), int(base) + 1):
        f = (y - topo) / (base - topo)
        # dome, then straight cheeks
        meia = s * 0.40 * (math.sqrt(max(0.0, 1 - ((0.55 - f) / 0.55) ** 2)) if f < 0.55 else 1.0)
        if f > 0.85:
            meia -= s * 0.06 * (f - 0.85) / 0.15
        for x in range(int(c - meia), int(c + meia) + 1):
            luz = (x - c) / (s * 0.40)
            i = 0 if luz < -0.55 else (1 if luz < 0.0 else (2 if luz < 0.55 else 3))
            t.put(x, y, aco[i])
    # T-shaped visor slit
    yv = int(s * 0.50)
    t.rect(int(c - s * 0.30), yv, int(c + s * 0.30), yv + max(2, int(s * 0.06)), (20, 20, 30, 255))
    t.rect(int(c - s * 0.035), yv, int(c + s * 0.035), int(s * 0.80), (20, 20, 30, 255))
    # breathing holes
    for k in range(3):
        t.put(c + s * 0.15, s * 0.68 + k * 3, (20, 20, 30, 255))
        t.put(c - s * 0.15, s * 0.68 + k * 3, (20, 20, 30, 255))
    # golden trim: the crest ridge, the brow band, the lower rim
    t.rect(int(c - 1), int(topo), int(c + 1), yv - 1, OURO2)
    t.rect(int(c - 1), int(topo), int(c - 1), yv - 1, OURO1)
    t.rect(int(c - s * 0.38), int(s * 0.40), int(c + s * 0.38), int(s * 0.44), OURO2)
    t.rect(int(c - s * 0.38), int(s * 0.40), int(c + s * 0.38), int(s * 0.40), OURO1)
    t.rect(int(c - s * 0.36), int(base - 2), int(c + s * 0.36), int(base), OURO3)
    # red plume
    for i in range(int(s * 0.22)):
        t.rect(int(c + i * 0.6), int(topo - s * 0.08 + i * 0.2), int(c + i * 0.6 + 2), int(topo - s * 0.02 + i * 0.2), (200, 40, 48, 255))
    t.put(c - s * 0.22, s * 0.26, (255, 255, 255, 255))
    t.contorno(CONTORNO)
    return t


def icone_bola_cristal(s):
    t = Tela(s, s)
    c = (s - 1) / 2
    cy = s * 0.42
    r = s * 0.34
    for y in range(s):
        for x in range(s):
            d = math.hypot(x - c, y - cy)
            if d <= r:
                luz = ((x - c) + (y - cy)) / (2 * r)
                cor = mistura((150, 220, 255, 255), (30, 60, 170, 255), min(1, max(0, (luz + 0.8) / 1.6)))
                if d > r - 1.6:
                    cor = (40, 70, 170, 255)
                t.put(x, y, cor)
    # swirl and highlights
    for a in range(0, 200, 6):
        ang = math.radians(a)
        rr = r * 0.55 * a / 200
        t.put(c + math.cos(ang) * rr, cy + math.sin(ang) * rr, (200, 240, 255, 255))
    t.disco(c - r * 0.45, cy - r * 0.45, r * 0.16, (240, 252, 255, 255))
    t.put(c - r * 0.15, cy - r * 0.62, (240, 252, 255, 255))
    # golden stand
    yb = cy + r - 2
    t.poligono([(c - s * 0.22, yb), (c + s * 0.22, yb), (c + s * 0.16, yb + s * 0.10), (c - s * 0.16, yb + s * 0.10)], OURO2)
    t.rect(int(c - s * 0.22), int(yb), int(c + s * 0.22), int(yb + 1), OURO1)
    t.poligono([(c - s * 0.30, yb + s * 0.10), (c + s * 0.30, yb + s * 0.10), (c + s * 0.34, yb + s * 0.18), (c - s * 0.34, yb + s * 0.18)], OURO3)
    t.rect(int(c - s * 0.30), int(yb + s * 0.10), int(c + s * 0.30), int(yb + s * 0.10), OURO1)
    t.contorno(CONTORNO)
    return t


def icone_setas(s):
    t = Tela(s, s)
    c = (s - 1) / 2
    r0, r1 = s * 0.24, s * 0.36
    for y in range(s):
        for x in range(s):
            d = math.hypot(x - c, y - c)
            if r0 <= d <= r1:
                ang = math.degrees(math.atan2(y - c, x - c)) % 360
                # two arcs with gaps where the heads sit
                if (20 <= ang <= 150) or (200 <= ang <= 330):
                    cor = OURO1 if d > (r0 + r1) / 2 + 1 else OURO2
                    if d < r0 + 1:
                        cor = OURO3
                    t.put(x, y, cor)
    # arrow heads at the end of each arc, pointing along the turn (clockwise)
    for ang_fim in (150, 330):
        a = math.radians(ang_fim)
        px, py = c + math.cos(a) * (r0 + r1) / 2, c + math.sin(a) * (r0 + r1) / 2
        tx, ty = -math.sin(a), math.cos(a)  # direction of travel
        nx, ny = math.cos(a), math.sin(a)
        w = s * 0.17
        ponta = (px + tx * s * 0.22, py + ty * s * 0.22)
        t.poligono([(px + nx * w, py + ny * w), ponta, (px - nx * w, py - ny * w)], OURO2)
        t.poligono([(px + nx * w, py + ny * w), ponta, (px, py)], OURO1)
    # sparkles
    for (fx, fy, k) in ((0.14, 0.14, 3), (0.86, 0.84, 3), (0.84, 0.14, 2), (0.5, 0.5, 2)):
        x, y = s * fx, s * fy
        for i in range(-k, k + 1):
            t.put(x + i, y, OURO_CLARO)
            t.put(x, y + i, OURO_CLARO)
    t.contorno(CONTORNO)
    return t


def icone_balao(s):
    t = Tela(s, s)
    papel, papel2 = (248, 232, 190, 255), (222, 194, 140, 255)
    x0, y0, x1, y1 = s * 0.08, s * 0.12, s * 0.92, s * 0.70
    rr = s * 0.14
    for y in range(int(y0), int(y1) + 1):
        for x in range(int(x0), int(x1) + 1):
            cx = min(max(x, x0 + rr), x1 - rr)
            cy = min(max(y, y0 + rr), y1 - rr)
            d = math.hypot(x - cx, y - cy)
            if d <= rr:
                borda = d > rr - s * 0.06 or x < x0 + s * 0.05 or x > x1 - s * 0.05 or y < y0 + s * 0.05 or y > y1 - s * 0.05
                t.put(x, y, OURO2 if borda else (papel if y < (y0 + y1) / 2 + 3 else papel2))
    # tail
    t.poligono([(s * 0.26, y1 - 1), (s * 0.18, s * 0.92), (s * 0.46, y1 - 1)], OURO2)
    t.poligono([(s * 0.29, y1 - 3), (s * 0.23, s * 0.84), (s * 0.40, y1 - 3)], papel2)
    # golden top edge highlight
    t.rect(int(x0 + rr), int(y0), int(x1 - rr), int(y0), OURO1)
    # three dots
    for k in (-1, 0, 1):
        t.disco(s * 0.5 + k * s * 0.2, (y0 + y1) / 2, s * 0.06, (110, 70, 30, 255))
    t.contorno(CONTORNO)
    return t


def icone_livro_fechado(s):
    t = Tela(s, s)
    couro = [(150, 92, 50, 255), (122, 72, 38, 255), (92, 52, 26, 255)]
    x0, x1 = int(s * 0.16), int(s * 0.80)
    y0, y1 = int(s * 0.10), int(s * 0.88)
    # pages on the right edge
    t.rect(x1 - 2, y0 + 3, x1 + int(s * 0.06), y1 - 3, (236, 222, 190, 255))
    for y in range(y0 + 4, y1 - 3, 2):
        t.rect(x1 - 1, y, x1 + int(s * 0.06), y, (200, 184, 150, 255))
    # cover
    for y in range(y0, y1 + 1):
        for x in range(x0, x1):
            cor = couro[0] if x > x0 + s * 0.14 else couro[2]
            if x > x1 - s * 0.14:
                cor = couro[1]
            t.put(x, y, cor)
    # spine bands
    for yb in (y0 + int(s * 0.12), y1 - int(s * 0.12)):
        t.rect(x0, yb, x0 + int(s * 0.13), yb + 1, OURO3)
    # embossed frame
    fx0, fx1 = x0 + int(s * 0.20), x1 - int(s * 0.10)
    fy0, fy1 = y0 + int(s * 0.10), y1 - int(s * 0.10)
    for x in range(fx0, fx1 + 1):
        t.put(x, fy0, OURO3)
        t.put(x, fy1, OURO3)
    for y in range(fy0, fy1 + 1):
        t.put(fx0, y, OURO3)
        t.put(fx1, y, OURO3)
    t.disco((fx0 + fx1) / 2, (fy0 + fy1) / 2 - s * 0.08, s * 0.06, OURO2)
    # strap across the right edge with a golden clasp
    ys = int(s * 0.52)
    t.rect(x1 - int(s * 0.22), ys - int(s * 0.05), x1 + int(s * 0.08), ys + int(s * 0.05), (70, 40, 20, 255))
    t.rect(x1 - int(s * 0.05), ys - int(s * 0.09), x1 + int(s * 0.09), ys + int(s * 0.09), OURO2)
    t.rect(x1 - int(s * 0.05), ys - int(s * 0.09), x1 + int(s * 0.09), ys - int(s * 0.07), OURO1)
    t.put(x1 + 1, ys, CONTORNO)
    t.contorno(CONTORNO)
    return t


ICONES = [
    ("config", 65, icone_engrenagem),
    ("creditos", 72, icone_livro_pena),
    ("sair", 79, icone_porta),
    ("noticias", 66, icone_pergaminho),
    ("conta", 66, icone_elmo),
    ("servidor", 65, icone_bola_cristal),
    ("atualizar", 59, icone_setas),
    ("comunidade", 62, icone_balao),
    ("pasta", 66, icone_livro_fechado),
]


# ---------------------------------------------------------------- the background landscape

def fundo():
    W, H = 384, 216
    rnd = random.Random(140)
    t = Tela(W, H, (0, 0, 0, 255))
    ceu = [(26, 14, 52), (44, 20, 78), (74, 30, 104), (112, 40, 118), (158, 58, 112), (208, 92, 92), (240, 140, 84), (252, 188, 110)]
    horizonte = 128
    # sky: many flat bands, a checkerboard only where two bands meet
    faixas = 22
    alto_ceu = horizonte + 10
    def cor_ceu(f):
        f = min(0.999, max(0.0, f)) * (len(ceu) - 1)
        i = int(f)
        return mistura(ceu[i] + (255,), ceu[i + 1] + (255,), f - i)
    for y in range(alto_ceu):
        f = (y / alto_ceu) ** 1.25 * faixas
        banda = int(f)
        c0 = cor_ceu(banda / faixas)
        c1 = cor_ceu((banda + 1) / faixas)
        resto = f - banda
        for x in range(W):
            c = c0
            if resto > 0.8 and (x + y) % 2 == 0:
                c = c1
            t.put(x, y, c)
    # stars in the upper sky
    for _ in range(110):
        x, y = rnd.randrange(W), rnd.randrange(0, 70)
        b = rnd.choice((200, 230, 255))
        t.put(x, y, (b, b, 255, 255))
        if rnd.random() < 0.12:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                t.put(x + dx, y + dy, (b, b, 255, 140))
    # crescent moon and a smaller second moon
    lx, ly = 206, 30
    t.disco(lx, ly, 14, (255, 244, 210, 26))
    t.disco(lx, ly, 12, (255, 244, 210, 30))
    for y in range(ly - 12, ly + 13):
        for x in range(lx - 12, lx + 13):
            if (x - lx) ** 2 + (y - ly) ** 2 <= 100 and (x - lx - 5) ** 2 + (y - ly + 4) ** 2 > 81:
                borda = (x - lx) ** 2 + (y - ly) ** 2 > 72
                t.put(x, y, (236, 214, 170, 255) if borda else (255, 246, 216, 255))
    t.disco(252, 16, 4.5, (170, 190, 250, 255))
    t.disco(251, 15, 2.5, (215, 228, 255, 255))
    t.put(253, 18, (140, 160, 220, 255))
    # thin cloud banks across the sky
    for (cx, cy, rx, ry) in ((58, 66, 34, 5), (84, 72, 22, 4), (196, 50, 40, 6), (232, 56, 26, 4), (150, 58, 18, 3)):
        for y in range(int(cy - ry), int(cy + ry) + 3):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                if ((x - cx) / rx) ** 2 + ((y - cy - 2) / ry) ** 2 <= 1:
                    t.put(x, y, (104, 44, 104, 255))
        for y in range(int(cy - ry), int(cy + ry) + 1):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                d = ((x - cx) / (rx - 2)) ** 2 + ((y - cy) / (ry - 1)) ** 2
                if d <= 1:
                    t.put(x, y, (190, 96, 132, 255) if y < cy - ry * 0.3 else (150, 70, 128, 255))
    # far mountains
    for x in range(W):
        h1 = 104 + 10 * math.sin(x * 0.025) + 6 * math.sin(x * 0.07 + 1)
        for y in range(int(h1), horizonte + 20):
            t.put(x, y, (86, 52, 110, 255))
        h2 = 116 + 7 * math.sin(x * 0.04 + 2) + 3 * math.sin(x * 0.11)
        for y in range(int(h2), horizonte + 20):
            t.put(x, y, (64, 48, 96, 255))
    # valley: rolling green hills down to the bottom
    verdes = [(46, 84, 62), (38, 72, 54), (30, 60, 46), (24, 48, 38), (18, 36, 30)]
    for x in range(W):
        for faixa, base_y in enumerate((124, 136, 152, 172, 196)):
            hy = base_y + 5 * math.sin(x * (0.02 + faixa * 0.007) + faixa * 1.7)
            for y in range(int(hy), H):
                cor = verdes[faixa]
                if y < hy + 2:
                    cor = mistura(cor + (255,), (120, 150, 90, 255), 0.35)[:3]
                t.put(x, y, cor + (255,))
    # river winding from the village to the bottom
    for y in range(132, H):
        f = (y - 132) / (H - 132)
        cx = 222 + 30 * math.sin(f * 3.2) - 40 * f
        larg = 2 + f * 22
        for x in range(int(cx - larg), int(cx + larg) + 1):
            brilho = rnd.random() < 0.035
            cor = (250, 180, 130, 255) if brilho else mistura((96, 112, 176, 255), (58, 66, 136, 255), f)
            if x == int(cx - larg) or x == int(cx + larg):
                cor = (44, 52, 100, 255)
            t.put(x, y, cor)
    # walled village on a hill in the middle
    vx0, vx1, vy = 180, 268, 128
    pedra, pedra_e, telhado, telhado_e = (120, 104, 128, 255), (84, 72, 98, 255), (150, 58, 54, 255), (104, 40, 44, 255)
    janela = (255, 206, 110, 255)
    casas = [(186, 10, 9), (198, 12, 12), (212, 9, 8), (223, 11, 14), (236, 10, 10), (248, 12, 9), (259, 8, 11)]
    for (hx, hw, hh) in casas:
        t.rect(hx, vy - hh, hx + hw, vy, (168, 150, 128, 255))
        t.rect(hx + hw - 2, vy - hh, hx + hw, vy, (130, 112, 100, 255))
        t.poligono([(hx - 2, vy - hh + 1), (hx + hw / 2, vy - hh - hw * 0.6), (hx + hw + 3, vy - hh + 1)], telhado)
        t.linha(hx + hw / 2, vy - hh - hw * 0.6, hx + hw + 2, vy - hh, telhado_e)
        t.put(hx + 3, vy - hh + 4, janela)
        t.put(hx + 4, vy - hh + 4, janela)
        if hw > 9:
            t.put(hx + hw - 4, vy - hh + 4, janela)
    # church spire
    t.rect(222, vy - 26, 227, vy - 12, (168, 150, 128, 255))
    t.poligono([(220, vy - 25), (224.5, vy - 40), (229, vy - 25)], (96, 60, 110, 255))
    t.put(224, vy - 20, janela)
    # windmill on the left of the village
    mx, my = 156, vy + 2
    t.poligono([(mx - 6, my), (mx - 4, my - 20), (mx + 4, my - 20), (mx + 6, my)], (196, 176, 146, 255))
    t.poligono([(mx - 5, my - 20), (mx, my - 26), (mx + 5, my - 20)], telhado)
    t.rect(mx - 1, my - 6, mx + 1, my, (80, 50, 30, 255))
    hub = (mx, my - 19)
    for ang in (20, 110, 200, 290):
        a = math.radians(ang)
        ex, ey = hub[0] + math.cos(a) * 15, hub[1] + math.sin(a) * 15
        t.linha(hub[0], hub[1], ex, ey, (90, 62, 40, 255))
        ox, oy = -math.sin(a) * 3, math.cos(a) * 3
        for k in range(5, 15):
            px, py = hub[0] + math.cos(a) * k, hub[1] + math.sin(a) * k
            t.linha(px, py, px + ox, py + oy, (226, 214, 190, 255))
    t.put(hub[0], hub[1], (60, 40, 30, 255))
    # the wall with battlements and round towers
    t.rect(vx0 - 4, vy - 6, vx1 + 4, vy + 4, pedra)
    t.rect(vx0 - 4, vy + 2, vx1 + 4, vy + 4, pedra_e)
    for x in range(vx0 - 4, vx1 + 5, 4):
        t.rect(x, vy - 8, x + 1, vy - 7, pedra)
    for x in range(vx0, vx1, 8):
        for y in range(vy - 5, vy + 3, 3):
            t.put(x + (y % 2) * 4, y, pedra_e)
    for tx in (vx0 - 8, 222, vx1 + 6):
        t.rect(tx - 4, vy - 18, tx + 4, vy + 4, pedra)
        t.rect(tx + 2, vy - 18, tx + 4, vy + 4, pedra_e)
        t.poligono([(tx - 6, vy - 17), (tx, vy - 28), (tx + 6, vy - 17)], (72, 52, 110, 255))
        t.put(tx - 1, vy - 12, janela)
        t.put(tx, vy - 12, janela)
    t.rect(219, vy - 4, 225, vy + 4, (40, 26, 24, 255))  # the gate
    t.rect(220, vy - 5, 224, vy - 5, (40, 26, 24, 255))
    # tall stone tower on the right rising into the clouds
    tx0, tx1 = 300, 334
    for y in range(0, 168):
        alarg = (y / 168) * 6
        for x in range(int(tx0 - alarg), int(tx1 + alarg) + 1):
            f = (x - (tx0 - alarg)) / ((tx1 - tx0) + 2 * alarg)
            cor = (132, 118, 150, 255) if f < 0.35 else ((104, 92, 124, 255) if f < 0.75 else (72, 62, 92, 255))
            # brick courses
            if y % 6 == 0 or (x + (y // 6) * 5) % 10 == 0:
                cor = mistura(cor, (40, 30, 56, 255), 0.45)
            t.put(x, y, cor)
    # lit windows up the tower
    for wy in (30, 62, 94, 124):
        t.rect(315, wy, 318, wy + 6, (255, 200, 110, 255))
        t.rect(315, wy, 318, wy + 1, (255, 236, 170, 255))
    # the glowing arched gate at its foot
    gx, gy = 317, 166
    for r in range(26, 8, -2):
        t.disco(gx, gy - 10, r, (255, 190, 90, 10))
    t.rect(gx - 9, gy - 14, gx + 9, gy + 2, (84, 70, 100, 255))
    t.disco(gx, gy - 14, 9, (84, 70, 100, 255))
    t.rect(gx - 6, gy - 14, gx + 6, gy + 2, (255, 214, 120, 255))
    t.disco(gx, gy - 14, 6, (255, 214, 120, 255))
    t.rect(gx - 3, gy - 14, gx + 3, gy + 2, (255, 248, 210, 255))
    t.disco(gx, gy - 14, 3, (255, 248, 210, 255))
    for y in range(gy + 2, gy + 12):
        for x in range(gx - 12 - (y - gy), gx + 13 + (y - gy)):
            t.put(x, y, (255, 200, 110, 50))
    # clouds wrapping the tower top: flat layered banks
    def banco(cx, cy, rx, ry, cor):
        for y in range(int(cy - ry), int(cy + ry) + 1):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                    t.put(x, y, cor)
    for (cx, cy, rx, ry) in ((300, 14, 26, 7), (336, 8, 30, 8), (364, 16, 24, 6), (318, 26, 22, 5), (350, 28, 18, 4)):
        banco(cx, cy + 2, rx, ry, (110, 48, 104, 255))
        banco(cx, cy, rx - 2, ry - 1, (172, 84, 132, 255))
        banco(cx - rx * 0.3, cy - ry * 0.4, rx * 0.5, max(1.5, ry * 0.35), (214, 120, 150, 255))
    # dark pines framing both sides
    def pinheiro(px, py, alt, cor, cor2):
        for i in range(alt):
            meia = (i / alt) * alt * 0.32 + 1
            if (i % 6) > 3:
                meia *= 0.8
            y = py - alt + i
            for x in range(int(px - meia), int(px + meia) + 1):
                t.put(x, y, cor if x < px + meia * 0.3 else cor2)
        t.rect(px - 1, py, px + 1, py + 4, (30, 20, 20, 255))
    for (px, alt) in ((6, 96), (22, 78), (38, 104), (52, 70), (66, 56), (14, 60), (80, 44)):
        pinheiro(px, H - 24 + (alt % 5), alt, (14, 30, 30, 255), (10, 22, 24, 255))
    for (px, alt) in ((376, 100), (360, 82), (346, 66), (368, 58), (282, 58), (266, 46), (392, 70)):
        pinheiro(px, H - 22 + (alt % 4), alt, (14, 30, 30, 255), (10, 22, 24, 255))
    # foreground grass edge
    for x in range(W):
        h = H - 14 + 3 * math.sin(x * 0.09) + 2 * math.sin(x * 0.31)
        for y in range(int(h), H):
            t.put(x, y, (12, 26, 22, 255))
        if rnd.random() < 0.4:
            t.put(x, int(h) - 1, (20, 42, 32, 255))
    # fireflies in the grass
    for _ in range(46):
        x, y = rnd.randrange(20, W - 20), rnd.randrange(160, H - 4)
        t.put(x - 1, y, (255, 220, 120, 110))
        t.put(x + 1, y, (255, 220, 120, 110))
        t.put(x, y - 1, (255, 220, 120, 110))
        t.put(x, y + 1, (255, 220, 120, 110))
        t.put(x, y, (255, 246, 170, 255))
    return t


def icone_aplicativo():
    """The application icon: the glowing tower gate under the crescent moon, 64 x 64."""
    s = 64
    t = Tela(s, s)
    # round badge: night sky
    for y in range(s):
        for x in range(s):
            d = math.hypot(x - 31.5, y - 31.5)
            if d <= 30:
                f = y / s
                t.put(x, y, mistura((40, 20, 80, 255), (220, 110, 90, 255), f * f))
    t.anel(31.5, 31.5, 28, 31, OURO2)
    t.anel(31.5, 31.5, 30, 31, OURO3)
    t.disco(16, 16, 6, (255, 244, 214, 255))
    t.disco(19, 13, 5.2, (40, 20, 80, 255))
    # tower
    t.rect(24, 10, 40, 56, (112, 100, 134, 255))
    t.rect(34, 10, 40, 56, (80, 70, 102, 255))
    for y in range(12, 56, 5):
        t.rect(24, y, 40, y, (64, 54, 86, 255))
    t.rect(22, 8, 42, 12, (132, 118, 150, 255))
    for x in range(22, 43, 4):
        t.rect(x, 5, x + 1, 8, (132, 118, 150, 255))
    t.rect(30, 22, 33, 27, (255, 210, 120, 255))
    # glowing gate
    t.rect(27, 44, 37, 56, (255, 214, 120, 255))
    t.disco(32, 44, 5, (255, 214, 120, 255))
    t.rect(30, 44, 34, 56, (255, 248, 210, 255))
    for y in range(s):
        for x in range(s):
            if math.hypot(x - 31.5, y - 31.5) > 31:
                t.px[y * s + x] = [0, 0, 0, 0]
    t.contorno(CONTORNO)
    return t


def main():
    os.makedirs(os.path.join(RAIZ, "app", "icones"), exist_ok=True)
    os.makedirs(os.path.join(RAIZ, "icons"), exist_ok=True)
    grava_png(os.path.join(RAIZ, "app", "abertura_fundo.png"), fundo())
    for nome, tam, desenho in ICONES:
        t = desenho(tam)
        assert (t.w, t.h) == (tam, tam)
        grava_png(os.path.join(RAIZ, "app", "icones", nome + ".png"), t)
    base = icone_aplicativo()
    grava_png(os.path.join(RAIZ, "icons", "32x32.png"), base.reamostrada(32, 32))
    grava_png(os.path.join(RAIZ, "icons", "128x128.png"), base.escalada(2))
    grava_png(os.path.join(RAIZ, "icons", "128x128@2x.png"), base.escalada(4))
    grava_ico(os.path.join(RAIZ, "icons", "icon.ico"),
              [base.reamostrada(n, n) for n in (16, 24, 32, 48)] + [base, base.escalada(4)])
    if len(sys.argv) > 1 and sys.argv[1] == "--ampliar":
        # enlarged copies for looking at the art
        saida = sys.argv[2] if len(sys.argv) > 2 else "/tmp/arte"
        os.makedirs(saida, exist_ok=True)
        grava_png(os.path.join(saida, "fundo.png"), fundo().escalada(3))
        for nome, tam, desenho in ICONES:
            grava_png(os.path.join(saida, nome + ".png"), desenho(tam).escalada(6))
        grava_png(os.path.join(saida, "app.png"), base.escalada(6))


if __name__ == "__main__":
    main()
