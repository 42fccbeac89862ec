#!/usr/bin/env python3
"""Fails when an #include points upwards against the folder layering.

The order is the house plan's: the GUI layer (app -> views and the GUI halves
-> ui) sits on the headless layer (app/core, campaigns, logview, watermark ->
storage, data -> link, dsp, wmbridge -> platform, sim -> core). A folder may
include its own layer's lower folders and every layer below; never a layer
above. Inside one layer only the directions listed in SIDEWAYS are known;
between two other folders of one layer, one direction is tolerated and both
directions (a cycle) fail. A few pairs are kept apart although the order
would let one include the other (APART).

Usage: check_includes.py <source root>
tests/, bench/ and tools/ sit outside the order: they may use every folder.
"""
import os
import re
import sys

# Lowest layer first. A subfolder named here is its own place in the order;
# any other subfolder belongs to the nearest named parent (views/tabs -> views,
# platform/wmkit -> platform).
LAYERS = [
    ["core"],
    ["platform", "sim"],
    # The watermark bridge wraps the detection kit (platform) in flat C
    # functions; the headless watermark pool above calls it.
    ["dsp", "link", "wmbridge"],
    ["data", "storage"],
    ["app/core", "campaigns", "logview", "logview/map", "watermark"],
    ["ui"],
    ["views", "campaigns/gui", "logview/gui", "watermark/gui"],
    ["app"],
]

# Known uses inside one layer: (user, used). The reverse of each is a fault.
SIDEWAYS = {
    ("sim", "platform"),       # the simulated receiver serves the USB driver interface
    ("link", "dsp"),           # the link feeds sample packets to the software receiver
    ("storage", "data"),       # storage keeps the collectors' records
    ("logview", "logview/map"),  # the log viewer draws its maps
    ("app/core", "campaigns"),  # the application's core hosts the campaigns
}

# Folders that must not include the other although it lies below: (user, used).
APART = {
    # The software receiver decodes what arrives, never what the simulator
    # meant to send; a measurement that needs both lives outside (tools/).
    ("dsp", "sim"),
}

OUTSIDE = ("tests", "bench", "tools", "scripts", "cmake")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')

RANK = {}
for layer_no, layer in enumerate(LAYERS):
    for folder in layer:
        RANK[folder] = layer_no


def owner(path):
    """The layered folder a root-relative path belongs to, or None."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        prefix = "/".join(parts[:n])
        if prefix in RANK:
            return prefix
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    edges = {}  # (user, used) -> first "file:line" seen
    faults = []
    checked = 0
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top.startswith("build") or top in OUTSIDE:
            continue
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXT):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                user = owner(rel)
                if user is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    for line_no, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if target.startswith("."):
                            target = os.path.relpath(
                                os.path.normpath(os.path.join(dirpath, target)), root)
                        used = owner(target.replace(os.sep, "/"))
                        if used is None or used == user:
                            continue
                        checked += 1
                        where = f"{rel}:{line_no}"
                        if (user, used) in APART:
                            faults.append(f"{where}: {user} includes {target}, "
                                          f"but {user} must stand without {used}")
                        elif RANK[used] > RANK[user]:
                            faults.append(f"{where}: {user} includes {target}, "
                                          f"but {used} sits in a layer above {user}")
                        elif RANK[used] == RANK[user]:
                            if (used, user) in SIDEWAYS:
                                faults.append(f"{where}: {user} includes {target}, "
                                              f"but {used} uses {user}, not the other way")
                            else:
                                edges.setdefault((user, used), where)

    for (user, used), where in sorted(edges.items()):
        if (user, used) in SIDEWAYS:
            continue
        back = edges.get((used, user))
        if back and user < used:
            faults.append(f"{where}: {user} includes {used} while {back}: "
                          f"{used} includes {user}; one of them must go below the other")

    if checked == 0:
        print(f"no includes between layered folders found below {root}: wrong root?")
        return 1
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layer order")
        return 1
    print(f"{checked} includes between folders follow the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
