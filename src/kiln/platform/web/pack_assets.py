#!/usr/bin/env python3
"""Packs the assets of the browser build into the site, one package of what every device
needs and one per picture scale, of which the page fetches only the one its content scale
picks (asset_packages.js):

  assets-common.data  every file that is not a picture with scaled copies (sounds, texts,
                      pictures drawn at one size only)
  assets-1x.data ...  for each scale N that a copy is made at, the copy of each picture that
                      kiln takes at N: the nearest at or above it, else the largest there is

A picture's copies are found by their names alone (name.png, name@2x.png, name@3x.png), so a
picture that gains or loses copies is packed right without a list to keep. The index of the
packages (each file's place in its package, each package's size) is written as a script for
the page, which checks each package's size before it unpacks it.

  pack_assets.py [--file SRC=DEST]... [--apart KEY=SRC]... [--quantise-copies]
                 ASSETS SITE INDEX_JS [MOUNT]

--file adds SRC to the common package at the absolute path DEST of the page's file system
(the system fonts kiln opens where a desktop has them). --apart puts SRC in the site as a file
of its own, in no package, which the program fetches only once it needs it (the symbol face,
for the first text that holds an emoji); the index names it under "apart" by KEY, with its
size, which the program checks what it fetched against. --quantise-copies reduces the PNG
copies at 2x and above to a palette with pngquant, where it keeps their look (quality 80 at
least) and makes them smaller: on a screen of two or three pixels to a content unit the
difference does not show, and the pictures a phone downloads take about 60 % less. The 1x
pictures, which the reference shots are compared against, are packed as they are.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

COPY = re.compile(r"^(?P<stem>.*)@(?P<scale>[1-9])x(?P<ext>\.[^./]*)?$")


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def copy_families(files):
    """{picture: {scale: file}} for each picture that has a scaled copy."""
    families = {}
    present = set(files)
    for path in files:
        folder, name = os.path.split(path)
        match = COPY.match(name)
        if not match:
            continue
        base = os.path.join(folder, match.group("stem") + (match.group("ext") or ""))
        families.setdefault(base, {})[int(match.group("scale"))] = path
    for base, copies in families.items():
        if base in present:
            copies.setdefault(1, base)
    return families


def pick(copies, scale):
    """kiln's rule: the copy nearest at or above `scale`, else the largest there is."""
    above = [s for s in copies if s >= scale]
    return copies[min(above)] if above else copies[max(copies)]


def packages(files):
    families = copy_families(files)
    in_family = {path for copies in families.values() for path in copies.values()}
    packed = {"common": [path for path in files if path not in in_family]}
    # A package for each scale a copy is made at, and for 1x (what a scale of 1 or less takes).
    scales = {s for copies in families.values() for s in copies}
    scales = sorted(scales | {1}) if families else []
    for scale in scales:
        packed["%dx" % scale] = sorted(pick(copies, scale) for copies in families.values())
    return packed, scales


# pngquant's exit status when it cannot keep the quality asked for, and when its result would be
# larger than the file: the file is then packed as it is.
PNGQUANT_KEPT = (98, 99)


def quantised(body):
    """The PNG `body` reduced to a palette, or `body` itself where that would lose its look or
    gain bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        src, out = os.path.join(tmp, "in.png"), os.path.join(tmp, "out.png")
        with open(src, "wb") as f:
            f.write(body)
        done = subprocess.run(["pngquant", "--quality=80-98", "--speed=1", "--strip",
                               "--skip-if-larger", "--output", out, "--", src],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        if done.returncode in PNGQUANT_KEPT:
            return body
        if done.returncode != 0:
            sys.exit("pack_assets: pngquant failed: %s" % done.stderr.decode(errors="replace"))
        with open(out, "rb") as f:
            return f.read()


def is_quantised_copy(name):
    match = COPY.match(os.path.basename(name))
    return bool(match) and int(match.group("scale")) >= 2 and name.endswith(".png")


def write_package(root, names, out, quantise=False, extra=()):
    """Writes the files `names` of `root`, then the (source, absolute destination) pairs of
    `extra`, into `out`."""
    entries = []
    offset = 0
    sources = [(os.path.join(root, name), name) for name in names] + list(extra)
    with open(out, "wb") as data:
        for source, name in sources:
            with open(source, "rb") as f:
                body = f.read()
            if quantise and is_quantised_copy(name):
                body = quantised(body)
            data.write(body)
            entries.append([name, offset, offset + len(body)])
            offset += len(body)
    return {"file": os.path.basename(out), "bytes": offset, "files": entries}


def extra_file(text):
    source, sep, dest = text.partition("=")
    if not sep or not source or not dest.startswith("/") or ".." in dest.split("/"):
        raise argparse.ArgumentTypeError("--file takes SRC=/ABSOLUTE/DEST, not %r" % text)
    return source, dest


def apart_file(text):
    key, sep, source = text.partition("=")
    if not sep or not re.match(r"^[a-z][a-z0-9_]*$", key) or not source:
        raise argparse.ArgumentTypeError("--apart takes KEY=SRC (KEY in a-z, 0-9, _), not %r" % text)
    name = os.path.basename(source)
    if not re.match(r"^[A-Za-z0-9][A-Za-z0-9._-]*$", name) or name.endswith(".data") or \
            name.startswith("index."):
        raise argparse.ArgumentTypeError("--apart: %r is no name for a file of the site" % name)
    return key, source


def place_apart(site, files):
    """Copies each (key, source) of `files` into the site under its own name: {key: entry}."""
    apart = {}
    for key, source in files:
        name = os.path.basename(source)
        shutil.copyfile(source, os.path.join(site, name + ".tmp"))
        os.replace(os.path.join(site, name + ".tmp"), os.path.join(site, name))
        apart[key] = {"file": name, "bytes": os.path.getsize(os.path.join(site, name))}
    return apart


def main(argv):
    parser = argparse.ArgumentParser(prog="pack_assets.py", description=__doc__.split("\n")[0])
    parser.add_argument("--file", type=extra_file, action="append", default=[])
    parser.add_argument("--apart", type=apart_file, action="append", default=[])
    parser.add_argument("--quantise-copies", action="store_true")
    parser.add_argument("root")
    parser.add_argument("site")
    parser.add_argument("index_js")
    parser.add_argument("mount", nargs="?", default="/assets")
    args = parser.parse_args(argv[1:])
    root, site, index_js, mount = args.root, args.site, args.index_js, args.mount
    if args.quantise_copies and not shutil.which("pngquant"):
        sys.exit("pack_assets: --quantise-copies needs pngquant (scripts/setup --web installs it)")
    os.makedirs(site, exist_ok=True)
    # Packages of an earlier packing (and the single package of builds before this packing)
    # go, so the site holds only what the index names.
    for name in os.listdir(site):
        if name == "index.data" or (name.startswith("assets-") and name.endswith(".data")):
            os.remove(os.path.join(site, name))
    packed, scales = packages(files_under(root))
    common = write_package(root, packed["common"], os.path.join(site, "assets-common.data"),
                           extra=args.file)
    index = {"mount": mount, "common": common, "scales": {}, "apart": place_apart(site, args.apart)}
    for scale in scales:
        name = "%dx" % scale
        index["scales"][str(scale)] = write_package(root, packed[name],
                                                    os.path.join(site, "assets-%s.data" % name),
                                                    quantise=args.quantise_copies)
    with open(index_js + ".tmp", "w") as out:
        out.write("// Written by pack_assets.py: the asset packages of the site.\n")
        out.write("var kilnAssetPackages = %s;\n" % json.dumps(index, separators=(",", ":")))
    os.replace(index_js + ".tmp", index_js)


if __name__ == "__main__":
    main(sys.argv)
