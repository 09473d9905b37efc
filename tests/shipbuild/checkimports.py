#!/usr/bin/env python3
"""Fails when a ship binary imports a DLL or function that Windows XP SP3 lacks.

    checkimports.py [--reason TEXT] <objdump> <deny list> <bin folder> <binary>...

Reads each binary's import table with the toolchain's objdump. The deny list holds one entry a
line: a DLL name ("dwmapi.dll") denies the whole DLL, any other name the function in whatever
DLL imports it; "#" starts a comment. A missing binary fails the check too: the ship tree must
have been built. --reason says why the list's names are denied ("Windows XP lacks" unless given).
"""
import os
import subprocess
import sys


def read_deny_list(path):
    dlls, functions = set(), set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            name = line.split("#", 1)[0].strip()
            if not name:
                continue
            if name.lower().endswith(".dll"):
                dlls.add(name.lower())
            else:
                functions.add(name)
    return dlls, functions


def imports_of(objdump, binary):
    """(dll, function) pairs of the import table; function is None for the DLL itself."""
    return parse_imports(subprocess.run([objdump, "-p", binary], check=True, capture_output=True, text=True).stdout)


def parse_imports(out):
    """The import table's (dll, function) pairs from the text of `objdump -p`."""
    pairs, dll, in_members = [], None, False
    for line in out.splitlines():
        text = line.strip()
        if text.startswith("DLL Name:"):
            dll = text.split(":", 1)[1].strip()
            pairs.append((dll, None))
            in_members = False
        elif dll and text.startswith("vma:") and "Member-Name" in text:
            in_members = True
        elif in_members and text:
            fields = text.split()
            # "<vma> <hint> <name>"; an import by ordinal has no name to check
            if len(fields) >= 3 and not fields[2].startswith("<"):
                pairs.append((dll, fields[2]))
        elif not text:
            in_members = False
    return pairs


def main(argv):
    reason = "Windows XP lacks"
    if len(argv) > 2 and argv[1] == "--reason":
        reason = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) < 5:
        print(__doc__)
        return 2
    objdump, deny_path, bin_dir, binaries = argv[1], argv[2], argv[3], argv[4:]
    deny_dlls, deny_functions = read_deny_list(deny_path)
    failures = []
    for name in binaries:
        path = os.path.join(bin_dir, name)
        if not os.path.isfile(path):
            failures.append(f"{path}: missing; build the ship tree first (cmake --build build/i686)")
            continue
        for dll, function in imports_of(objdump, path):
            if function is None and dll.lower() in deny_dlls:
                failures.append(f"{name}: imports {dll}, which {reason}")
            elif function in deny_functions:
                failures.append(f"{name}: imports {dll}!{function}, which {reason}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{len(binaries)} binaries import nothing that {reason}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
