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

  pack_assets.py ASSETS SITE INDEX_JS [MOUNT]
"""
import json
import os
import re
import sys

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


def write_package(root, names, out):
    entries = []
    offset = 0
    with open(out, "wb") as data:
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                body = f.read()
            data.write(body)
            entries.append([name, offset, offset + len(body)])
            offset += len(body)
    return {"file": os.path.basename(out), "bytes": offset, "files": entries}


def main(argv):
    if len(argv) not in (4, 5):
        sys.exit(__doc__)
    root, site, index_js = argv[1], argv[2], argv[3]
    mount = argv[4] if len(argv) == 5 else "/assets"
    os.makedirs(site, exist_ok=True)
    # Packages of an earlier packing (and the single package of builds before this packing)
    # go, so the site holds only what the index names.
    for name in os.listdir(site):
        if name == "index.data" or (name.startswith("assets-") and name.endswith(".data")):
            os.remove(os.path.join(site, name))
    packed, scales = packages(files_under(root))
    index = {"mount": mount, "common": write_package(root, packed["common"],
                                                     os.path.join(site, "assets-common.data")),
             "scales": {}}
    for scale in scales:
        name = "%dx" % scale
        index["scales"][str(scale)] = write_package(root, packed[name],
                                                    os.path.join(site, "assets-%s.data" % name))
    with open(index_js + ".tmp", "w") as out:
        out.write("// Written by pack_assets.py: the asset packages of the site.\n")
        out.write("var kilnAssetPackages = %s;\n" % json.dumps(index, separators=(",", ":")))
    os.replace(index_js + ".tmp", index_js)


if __name__ == "__main__":
    main(sys.argv)
