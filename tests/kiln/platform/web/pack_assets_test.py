#!/usr/bin/env python3
"""The browser build's asset packing, on a small folder of its own: each picture's copies are
found by their names, each scale's package holds the copy kiln takes at that scale (the
nearest at or above, else the largest), everything else is common, and each package unpacks
to the very files it was made from."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../../../src/kiln/platform/web"))
import pack_assets  # noqa: E402

FILES = {
    "audio/horn.mp3": b"horn",
    "images/a.png": b"a1", "images/a@2x.png": b"a22", "images/a@3x.png": b"a333",
    "images/b.jpg": b"b1", "images/b@2x.jpg": b"b22",           # no 3x copy
    "images/c@3x.png": b"c333",                                   # no 1x copy
    "images/one.png": b"one",                                     # one size only
    "images/x@2x/d.png": b"d",                                    # a folder's name is no copy
    "nags.json": b"{}",
}


class PackAssetsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.assets = os.path.join(self.tmp.name, "assets")
        self.site = os.path.join(self.tmp.name, "site")
        for name, body in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.assets, name)), exist_ok=True)
            with open(os.path.join(self.assets, name), "wb") as f:
                f.write(body)
        os.makedirs(self.site)
        for stale in ("index.data", "assets-4x.data", "index.html"):
            open(os.path.join(self.site, stale), "w").close()
        self.index_js = os.path.join(self.tmp.name, "index.js")
        pack_assets.main(["pack", self.assets, self.site, self.index_js, "/assets"])
        with open(self.index_js) as f:
            text = f.read()
        self.index = json.loads(text[text.index("=") + 1:].strip().rstrip(";"))

    def tearDown(self):
        self.tmp.cleanup()

    def unpacked(self, package):
        with open(os.path.join(self.site, package["file"]), "rb") as f:
            data = f.read()
        self.assertEqual(len(data), package["bytes"])
        return {name: data[start:end] for name, start, end in package["files"]}

    def test_each_scale_holds_the_copy_kiln_takes_there(self):
        wanted = {
            "1": {"images/a.png", "images/b.jpg", "images/c@3x.png"},
            "2": {"images/a@2x.png", "images/b@2x.jpg", "images/c@3x.png"},
            "3": {"images/a@3x.png", "images/b@2x.jpg", "images/c@3x.png"},
        }
        self.assertEqual(sorted(self.index["scales"]), ["1", "2", "3"])
        for scale, names in wanted.items():
            self.assertEqual(set(self.unpacked(self.index["scales"][scale])), names, scale)

    def test_everything_else_is_common_and_unpacks_to_the_same_bytes(self):
        common = self.unpacked(self.index["common"])
        self.assertEqual(set(common), {"audio/horn.mp3", "images/one.png",
                                       "images/x@2x/d.png", "nags.json"})
        for package in [self.index["common"]] + list(self.index["scales"].values()):
            for name, body in self.unpacked(package).items():
                self.assertEqual(body, FILES[name], name)
        self.assertEqual(self.index["mount"], "/assets")

    def test_only_the_packages_named_are_left_in_the_site(self):
        self.assertEqual(sorted(os.listdir(self.site)),
                         ["assets-1x.data", "assets-2x.data", "assets-3x.data",
                          "assets-common.data", "index.html"])


def png(width, height, pixel):
    """An 8-bit RGBA PNG stored without compression, of `pixel(x, y)` -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))


def colour_type(body):
    return body[25]  # IHDR's colour type: 6 RGBA, 3 a palette


class PackOptionsTest(unittest.TestCase):
    """--file and --quantise-copies, on real PNGs."""

    def pack(self, files, *options):
        tmp = tempfile.mkdtemp()
        assets, site = os.path.join(tmp, "assets"), os.path.join(tmp, "site")
        for name, body in files.items():
            os.makedirs(os.path.dirname(os.path.join(assets, name)), exist_ok=True)
            with open(os.path.join(assets, name), "wb") as f:
                f.write(body)
        index_js = os.path.join(tmp, "index.js")
        pack_assets.main(["pack"] + list(options) + [assets, site, index_js])
        with open(index_js) as f:
            text = f.read()
        index = json.loads(text[text.index("=") + 1:].strip().rstrip(";"))

        def unpacked(package):
            with open(os.path.join(site, package["file"]), "rb") as f:
                data = f.read()
            return {name: data[start:end] for name, start, end in package["files"]}
        return index, unpacked, tmp

    def test_copies_at_2x_and_above_become_palettes_and_1x_stays_as_it_is(self):
        flat = png(48, 48, lambda x, y: (200, 40 + (x // 12) * 40, 30, 255 if y < 40 else 0))
        files = {"a.png": flat, "a@2x.png": flat, "a@3x.png": flat, "b@2x.jpg": b"jpeg"}
        index, unpacked, _ = self.pack(files, "--quantise-copies")
        self.assertEqual(unpacked(index["scales"]["1"])["a.png"], flat)
        for scale, name in (("2", "a@2x.png"), ("3", "a@3x.png")):
            body = unpacked(index["scales"][scale])[name]
            self.assertEqual(body[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(colour_type(body), 3, name)
            self.assertLess(len(body), len(flat), name)
        self.assertEqual(unpacked(index["scales"]["2"])["b@2x.jpg"], b"jpeg")
        # The same input gives the same package.
        again, unpacked_again, _ = self.pack(files, "--quantise-copies")
        self.assertEqual(unpacked_again(again["scales"]["3"]), unpacked(index["scales"]["3"]))

    def test_a_copy_a_palette_cannot_keep_is_packed_as_it_is(self):
        # Every pixel its own colour: no 256-colour palette keeps quality 80.
        noisy = png(64, 64, lambda x, y: ((x * 37 + y * 11) % 256, (x * 5 + y * 91) % 256,
                                          (x * 73 + y * 29) % 256, 255))
        index, unpacked, _ = self.pack({"n.png": noisy, "n@2x.png": noisy}, "--quantise-copies")
        self.assertEqual(unpacked(index["scales"]["2"])["n@2x.png"], noisy)

    def test_a_file_given_is_common_at_its_absolute_place(self):
        tmp = tempfile.mkdtemp()
        face = os.path.join(tmp, "Face.ttf")
        with open(face, "wb") as f:
            f.write(b"face")
        index, unpacked, _ = self.pack({"nags.json": b"{}"}, "--file", face + "=/fonts/Face.ttf")
        self.assertEqual(unpacked(index["common"]), {"nags.json": b"{}", "/fonts/Face.ttf": b"face"})

    def test_a_file_without_an_absolute_place_is_refused(self):
        for bad in ("a.ttf", "a.ttf=fonts/a.ttf", "a.ttf=/fonts/../etc/a", "=/fonts/a.ttf"):
            with self.assertRaises(SystemExit, msg=bad):
                self.pack({"nags.json": b"{}"}, "--file", bad)

    def test_a_file_apart_is_in_the_site_alone_and_in_no_package(self):
        tmp = tempfile.mkdtemp()
        face = os.path.join(tmp, "symbols.ttf")
        with open(face, "wb") as f:
            f.write(b"symbol face")
        index, unpacked, out = self.pack({"nags.json": b"{}"}, "--apart", "symbols=" + face)
        self.assertEqual(index["apart"], {"symbols": {"file": "symbols.ttf", "bytes": 11}})
        with open(os.path.join(out, "site", "symbols.ttf"), "rb") as f:
            self.assertEqual(f.read(), b"symbol face")
        self.assertEqual(unpacked(index["common"]), {"nags.json": b"{}"})
        plain, _, _ = self.pack({"nags.json": b"{}"})
        self.assertEqual(plain["apart"], {})

    def test_a_file_apart_without_a_key_or_a_plain_name_is_refused(self):
        tmp = tempfile.mkdtemp()
        for name in ("symbols.ttf", "index.html", "assets-common.data"):
            open(os.path.join(tmp, name), "w").close()
        for bad in ("symbols.ttf", "=" + tmp + "/symbols.ttf", "Sym=" + tmp + "/symbols.ttf",
                    "page=" + tmp + "/index.html", "common=" + tmp + "/assets-common.data"):
            with self.assertRaises(SystemExit, msg=bad):
                self.pack({"nags.json": b"{}"}, "--apart", bad)


if __name__ == "__main__":
    unittest.main()
