"""Minimal PNG and ICO writer for the launcher's pixel art (standard library only).

An image is a Tela: a width x height grid of RGBA tuples, drawn with the small
primitives below and written as an 8-bit RGBA PNG (colour type 6, no interlace).
"""
import struct
import zlib


class Tela:
    def __init__(self, w, h, fundo=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fundo) for _ in range(w * h)]

    def get(self, x, y):
        return tuple(self.px[y * self.w + x])

    def put(self, x, y, cor):
        """Paints one pixel; a colour with alpha < 255 is blended over what is there."""
        x, y = int(x), int(y)
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        a = cor[3] if len(cor) > 3 else 255
        p = self.px[y * self.w + x]
        if a >= 255 or p[3] == 0:
            if a >= 255:
                p[:] = [cor[0], cor[1], cor[2], 255]
            else:
                p[:] = [cor[0], cor[1], cor[2], a]
            return
        fa = a / 255.0
        out_a = fa + p[3] / 255.0 * (1 - fa)
        for i in range(3):
            p[i] = int(round((cor[i] * fa + p[i] * (p[3] / 255.0) * (1 - fa)) / out_a))
        p[3] = int(round(out_a * 255))

    def rect(self, x0, y0, x1, y1, cor):
        """Filled rectangle, both corners included."""
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                self.put(x, y, cor)

    def disco(self, cx, cy, r, cor):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, cor)

    def anel(self, cx, cy, r0, r1, cor):
        for y in range(int(cy - r1 - 1), int(cy + r1 + 2)):
            for x in range(int(cx - r1 - 1), int(cx + r1 + 2)):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if r0 * r0 <= d <= r1 * r1:
                    self.put(x, y, cor)

    def linha(self, x0, y0, x1, y1, cor):
        x0, y0, x1, y1 = int(x0), int(y0), int(x1), int(y1)
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, cor)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def poligono(self, pts, cor):
        """Filled polygon by the even-odd rule, sampled at pixel centres."""
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            n = len(pts)
            for i in range(n):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % n]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.put(x, y, cor)

    def contorno(self, cor, limiar=1):
        """Adds a one-pixel outline around every opaque shape (4-neighbourhood)."""
        alvo = []
        for y in range(self.h):
            for x in range(self.w):
                if self.get(x, y)[3] >= limiar:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < self.w and 0 <= ny < self.h and self.get(nx, ny)[3] >= 128:
                        alvo.append((x, y))
                        break
        for x, y in alvo:
            self.put(x, y, cor)

    def escalada(self, fator):
        """A copy scaled by a whole factor (nearest neighbour)."""
        t = Tela(self.w * fator, self.h * fator)
        for y in range(t.h):
            for x in range(t.w):
                t.px[y * t.w + x] = list(self.get(x // fator, y // fator))
        return t

    def reamostrada(self, w, h):
        """A copy resized to w x h by nearest neighbour (for icon sizes)."""
        t = Tela(w, h)
        for y in range(h):
            for x in range(w):
                t.px[y * w + x] = list(self.get(x * self.w // w, y * self.h // h))
        return t

    def centrada(self, w, h):
        """This picture centred on a transparent w x h canvas."""
        t = Tela(w, h)
        ox, oy = (w - self.w) // 2, (h - self.h) // 2
        for y in range(self.h):
            for x in range(self.w):
                c = self.get(x, y)
                if c[3]:
                    t.px[(y + oy) * w + x + ox] = list(c)
        return t


def _bloco(tipo, dados):
    return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF)


def png_bytes(t):
    linhas = bytearray()
    for y in range(t.h):
        linhas.append(0)
        for x in range(t.w):
            linhas.extend(t.px[y * t.w + x])
    ihdr = struct.pack(">IIBBBBB", t.w, t.h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _bloco(b"IHDR", ihdr)
            + _bloco(b"IDAT", zlib.compress(bytes(linhas), 9)) + _bloco(b"IEND", b""))


def grava_png(caminho, t):
    with open(caminho, "wb") as f:
        f.write(png_bytes(t))


def _dib(t):
    """A 32 bpp BGRA device-independent bitmap as an icon image: header, bottom-up pixels, AND mask."""
    cab = struct.pack("<IiiHHIIiiII", 40, t.w, t.h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    px = bytearray()
    for y in range(t.h - 1, -1, -1):
        for x in range(t.w):
            r, g, b, a = t.px[y * t.w + x]
            px.extend((b, g, r, a))
    linha_mascara = ((t.w + 31) // 32) * 4
    mascara = bytearray()
    for y in range(t.h - 1, -1, -1):
        bits = bytearray(linha_mascara)
        for x in range(t.w):
            if t.px[y * t.w + x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mascara.extend(bits)
    return cab + bytes(px) + bytes(mascara)


def grava_ico(caminho, telas):
    """An ICO with 32 bpp images: bitmaps below 256 px, a PNG stream for 256 px."""
    corpos = [png_bytes(t) if t.w >= 256 else _dib(t) for t in telas]
    cab = struct.pack("<HHH", 0, 1, len(telas))
    pos = 6 + 16 * len(telas)
    dir_ = b""
    for t, c in zip(telas, corpos):
        dir_ += struct.pack("<BBBBHHII", t.w % 256, t.h % 256, 0, 0, 1, 32, len(c), pos)
        pos += len(c)
    with open(caminho, "wb") as f:
        f.write(cab + dir_ + b"".join(corpos))
