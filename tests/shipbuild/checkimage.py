#!/usr/bin/env python3
"""Fails when a deliverable's image makes its process hold memory that it does not need.

    checkimage.py <objdump> <bin folder> <binary>...

- DLLs that only a window the user opens needs are loaded there, on first use, and never imported:
  an import loads the DLL, and everything it imports in turn, into every process of the binary
  from its start (the common file dialogs bring the printing system with them).
- Each section starts in the file at a page boundary (file alignment = section alignment): Wine's
  loader then maps the image's pages from the file, and only the pages the program touches become
  resident; from any other layout it reads the whole image into private memory.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checkimports import parse_imports  # noqa: E402

# Loaded on first use (the file dialogs of the platform layer).
LOADED_ON_FIRST_USE = {"comdlg32.dll"}


def alignments(out):
    fields = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] in ("FileAlignment", "SectionAlignment"):
            fields[parts[0]] = int(parts[1], 16)
    return fields


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    objdump, bin_dir, binaries = argv[1], argv[2], argv[3:]
    failures = []
    for name in binaries:
        out = subprocess.run([objdump, "-p", f"{bin_dir}/{name}"], check=True, capture_output=True, text=True).stdout
        fields = alignments(out)
        dlls = [dll.lower() for dll, function in parse_imports(out) if function is None]
        if fields.get("FileAlignment") != fields.get("SectionAlignment"):
            failures.append(f"{name}: file alignment {fields.get('FileAlignment', 0):#x} differs from its "
                            f"section alignment {fields.get('SectionAlignment', 0):#x}")
        for dll in sorted(LOADED_ON_FIRST_USE.intersection(dlls)):
            failures.append(f"{name}: imports {dll}, which is to be loaded on first use")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{len(binaries)} binaries checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
