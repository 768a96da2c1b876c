#!/usr/bin/env python3
"""Refuse an #include that points from a lower folder to a higher one.

Reads the folder order from tools/layers.txt and looks at every quoted
include in the program's folders.  Prints each offending line and exits 1;
exits 0 when every include points down or sideways within its own folder.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_levels(path):
    levels = {}
    for n, line in enumerate(path.read_text().splitlines()):
        line = line.split('#', 1)[0].split()
        for folder in line:
            if folder in levels:
                sys.exit(f"{path}: folder {folder} listed twice")
            levels[folder] = n
    return levels


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    levels = read_levels(root / 'tools' / 'layers.txt')
    bad = []
    for folder, level in levels.items():
        for src in sorted((root / folder).glob('*')):
            if src.suffix not in ('.h', '.cpp'):
                continue
            for n, line in enumerate(src.read_text(errors='replace').splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1).split('/', 1)[0] if '/' in m.group(1) else folder
                if target == folder:
                    continue
                if target not in levels:
                    bad.append(f"{src.relative_to(root)}:{n}: includes {m.group(1)} from a folder "
                               f"that tools/layers.txt does not list")
                elif levels[target] >= levels[folder]:
                    bad.append(f"{src.relative_to(root)}:{n}: {folder}/ may not include {m.group(1)}")
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} include(s) point upward or sideways")
        return 1
    print(f"layers: {len(levels)} folders, every include points down")
    return 0


if __name__ == '__main__':
    sys.exit(main())
