#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_drawing (fuzz/corpus/drawing/) from readable call lists.

Each seed is encoded the way fuzz/drawing_call.h decodes it with libFuzzer's
FuzzedDataProvider: integers are taken from the end of the input (most significant byte
first), strings from the front.
"""
import math
import os
import struct

OPS = ["enter_graphics_mode", "palette_set_write_index", "palette_write_component", "set_pixel",
       "reset_pixel", "read_pixel", "clear_screen", "draw_box", "fill_box", "draw_line",
       "draw_ellipse", "flood_fill", "flood_fill_small_queue", "set_text_colour", "locate",
       "print_text"]


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the provider reads it

    def integral(self, low, high, value, size):
        span, result = high - low, value - low
        assert 0 <= result <= span
        count = 0
        while count < size and (span >> (8 * count)) > 0:
            count += 1
        self.back += result.to_bytes(count, "big") if count else b""

    def boolean(self, value):
        self.integral(0, 255, 1 if value else 0, 1)

    def number(self, value):
        if not math.isnan(value) and value * 2 == int(value * 2) and -40 <= value <= 360:
            self.integral(0, 4, 0, 4)
            self.integral(-80, 720, int(value * 2), 4)
        elif not math.isnan(value) and value == int(value) and abs(value) <= 70000:
            self.integral(0, 4, 2, 4)
            self.integral(-70000, 70000, int(value), 4)
        else:
            bits = 0x7FC00000 if math.isnan(value) else struct.unpack("<I", struct.pack("<f", value))[0]
            self.integral(0, 4, 3, 4)
            self.integral(0, 2**32 - 1, bits, 4)

    def integer(self, value):
        if -3 <= value <= 300:
            self.integral(0, 2, 0, 4)
            self.integral(-3, 300, value, 4)
        else:
            self.integral(0, 2, 2, 4)
            self.integral(-2**31, 2**31 - 1, value, 4)

    def near(self, low, high, value):
        self.integral(0, 3, 1, 4)
        self.integral(low - 2, high + 2, value, 4)

    def optional(self, value):
        self.boolean(value is None)
        if value is not None:
            self.number(value)

    def call(self, op, x=0.0, y=0.0, colour=0, x2=0.0, y2=0.0, radius=0.0, start=None,
             end=None, aspect=None, border=0, capacity=1, text=b"", line_end=False):
        self.integral(0, len(OPS) - 1, OPS.index(op), 4)
        self.number(x)
        self.number(y)
        self.integer(colour)
        if op in ("draw_box", "fill_box", "draw_line"):
            self.number(x2)
            self.number(y2)
        elif op == "draw_ellipse":
            self.number(radius)
            for value in (start, end, aspect):
                self.optional(value)
        elif op in ("flood_fill", "flood_fill_small_queue"):
            if op == "flood_fill_small_queue":
                self.integral(1, 32, capacity, 8)
            self.integer(border)
        elif op == "set_text_colour":
            self.near(0, 255, colour)
        elif op == "locate":
            self.near(1, 25, colour)
            self.near(1, 40, border)
        elif op == "print_text":
            self.front += text.replace(b"\\", b"\\\\") + b"\\x"
            self.boolean(line_end)
        return self

    def data(self):
        return bytes(self.front) + bytes(reversed(self.back))


def seed(graphics):
    s = Seed()
    s.boolean(graphics)
    return s


PI = 3.1415927
SEEDS = {
    "face": seed(True)
    .call("draw_ellipse", 125, 60, 160, radius=7)
    .call("flood_fill", 125, 60, 160, border=160)
    .call("draw_ellipse", 125, 60, 3, radius=2)
    .call("flood_fill", 125, 60, 3, border=3)
    .call("draw_ellipse", 160, 100, 254, radius=73, start=PI, end=0.0, aspect=1.01)
    .call("draw_ellipse", 195, 60, 254, radius=20, aspect=0.3)
    .call("draw_line", 160, 80, 255, x2=140, y2=107)
    .call("flood_fill", 160, 150, -1, border=-1),
    "text_scroll": seed(True)
    .call("fill_box", 0, 0, 9, x2=320, y2=200)
    .call("set_text_colour", colour=200)
    .call("locate", colour=24, border=35)
    .call("print_text", text=b"WRAPS AND SCROLLS\x01\xdb\xff", line_end=True)
    .call("locate", colour=25, border=1)
    .call("print_text", text=b"*dzz*", line_end=True)
    .call("print_text", text=b"", line_end=True)
    .call("clear_screen"),
    "errors": seed(False)
    .call("set_pixel", 10, 10, 1)
    .call("print_text", text=b"before", line_end=False)
    .call("enter_graphics_mode")
    .call("draw_ellipse", 160, 100, 1, radius=32767.5)
    .call("draw_ellipse", 160, 100, -2, radius=5)
    .call("draw_ellipse", 160, 100, 1, radius=-0.5)
    .call("draw_ellipse", 160, 100, 1, radius=5, start=6.28319)
    .call("draw_ellipse", 160, 100, 1, radius=5, aspect=float("nan"))
    .call("locate", colour=26, border=1)
    .call("locate", colour=1, border=41)
    .call("set_text_colour", colour=256)
    .call("set_text_colour", colour=-1),
    "small_queue": seed(True)
    .call("draw_box", 20, 20, 5, x2=300, y2=180)
    .call("draw_line", 20, 60, 5, x2=280, y2=60)
    .call("draw_line", 40, 100, 5, x2=300, y2=100)
    .call("draw_line", 20, 140, 5, x2=280, y2=140)
    .call("flood_fill_small_queue", 100, 30, 7, border=5, capacity=1)
    .call("flood_fill_small_queue", 100, 30, 8, border=5, capacity=3)
    .call("flood_fill", 0, 0, 9, border=5),
    "palette": seed(True)
    .call("palette_set_write_index", colour=254)
    .call("palette_write_component", colour=63)
    .call("palette_write_component", colour=64)
    .call("palette_write_component", colour=-1)
    .call("palette_write_component", colour=1)
    .call("palette_write_component", colour=2)
    .call("palette_write_component", colour=3)
    .call("palette_write_component", colour=4)
    .call("palette_set_write_index", colour=-1)
    .call("set_pixel", 319.5, 0, -1)
    .call("set_pixel", 318.5, 0, 300)
    .call("read_pixel", -1, 10)
    .call("read_pixel", 318, 0),
    "clipping": seed(True)
    .call("draw_line", -50, 100, 7, x2=400, y2=120)
    .call("draw_line", 320, 50, 8, x2=-70000, y2=-3)
    .call("draw_line", float("nan"), 0, 9, x2=10, y2=10)
    .call("draw_box", -40000, 5, 10, x2=100, y2=200)
    .call("fill_box", 310, 185, 11, x2=280, y2=210)
    .call("draw_ellipse", 160, 0, 12, radius=50)
    .call("draw_ellipse", 0, 100, 13, radius=150, start=-PI / 2, end=-PI, aspect=1.3)
    .call("draw_ellipse", 320, 100, 14, radius=0, aspect=0.0)
    .call("draw_ellipse", 1e9, 100, 15, radius=30000),
}

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "drawing")
    os.makedirs(out, exist_ok=True)
    for name, s in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(s.data())
