#!/usr/bin/env python3
"""The browser build's asset packing, on a small folder of its own: each picture's copies are
found by their names, each scale's package holds the copy kiln takes at that scale (the
nearest at or above, else the largest), everything else is common, and each package unpacks
to the very files it was made from."""
import json
import os
import sys
import tempfile
import unittest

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


if __name__ == "__main__":
    unittest.main()
