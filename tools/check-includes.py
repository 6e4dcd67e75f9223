#!/usr/bin/env python3
"""Lists the include arrows in native/src that run back up the layers, and fails when there is one.

The folders of native/src, lowest first. A file may include its own folder and any folder below it; an
include of a folder above it is an arrow back up, which makes a change hard to follow one way.
Usage: tools/check-includes.py (exit status 1 when an arrow runs back up).
"""
import pathlib
import re
import sys

LAYERS = [
    'lib/config.h', 'lib/rules', 'lib/handles', 'lib/store', 'lib/settings', 'platform/linux', 'lib/cli',
    'lib/windows', 'lib/bridge', 'lib/shortcut', 'lib/tray', 'account', 'lib/app', '.',
]
SRC = pathlib.Path(__file__).resolve().parent.parent / 'native' / 'src'
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer(path):
    """The index in LAYERS of the folder (or header) that holds `path`, relative to native/src."""
    best = None
    for i, name in enumerate(LAYERS):
        if name == '.' or path == name or path.startswith(name + '/'):
            if best is None or len(name) > len(LAYERS[best]) or LAYERS[best] == '.':
                best = i
    return best


def main():
    up = []
    for file in sorted(SRC.rglob('*')):
        if file.suffix not in ('.cpp', '.h'):
            continue
        rel = file.relative_to(SRC).as_posix()
        own = layer(rel)
        for target in INCLUDE.findall(file.read_text(encoding='utf-8')):
            if (SRC / target).exists() and layer(target) > own:
                up.append(f'{rel} -> {target}  ({LAYERS[own]} includes {LAYERS[layer(target)]})')
    for line in up:
        print(line)
    print(f'{len(up)} include(s) running back up')
    return 1 if up else 0


if __name__ == '__main__':
    sys.exit(main())
