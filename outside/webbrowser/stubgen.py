#!/usr/bin/env python3
"""Writes a C++ class that answers E_NOTIMPL for every method an interface adds over IDispatch.

The stand-in browser implements large automation interfaces of which it uses a handful; the rest
are generated from the cross compiler's own system header when the build is configured, so the
signatures always match the header the build compiles against.

    stubgen.py <header> <interface> <output>
"""
import re
import sys

STOP = {"IDispatch", "IUnknown"}


def interface_body(text, name):
    m = re.search(r'MIDL_INTERFACE\("[^"]*"\)\s*' + re.escape(name) + r'\s*:\s*public\s+(\w+)\s*\{(.*?)\n\};',
                  text, re.S)
    if not m:
        sys.exit("interface %s not found" % name)
    return m.group(1), m.group(2)


def methods(body):
    out = []
    for m in re.finditer(r'virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0;', body, re.S):
        args = " ".join(m.group(2).split())
        # Default arguments belong to the declaration only.
        args = ", ".join(a.split("=")[0].strip() for a in args.split(",")) if args else args
        out.append((m.group(1), args))
    return out


def main():
    header, name, output = sys.argv[1:4]
    text = open(header, encoding="utf-8", errors="replace").read()
    chain = []
    current = name
    while current not in STOP:
        base, body = interface_body(text, current)
        chain.append((current, methods(body)))
        current = base
    lines = ["// Generated from %s: every method of %s above IDispatch answers E_NOTIMPL." % (header.split("/")[-1], name),
             "#pragma once", "", "#pragma GCC diagnostic push", "#pragma GCC diagnostic ignored \"-Wunused-parameter\"", "", "class Stub%s : public %s {" % (name, name), "public:"]
    for iface, ms in reversed(chain):
        lines.append("    // %s" % iface)
        for mname, args in ms:
            params = args if args.strip() else "void"
            lines.append("    HRESULT STDMETHODCALLTYPE %s(%s) override { return E_NOTIMPL; }" % (mname, params))
    lines.append("};")
    lines.append("")
    lines.append("#pragma GCC diagnostic pop")
    lines.append("")
    open(output, "w").write("\n".join(lines))


main()
