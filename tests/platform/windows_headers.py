#!/usr/bin/env python3
"""The layer's headers beside <windows.h>, as platform/WinTypes.h describes.

    windows_headers.py COMPILER SOURCE_DIR

COMPILER is a Windows cross-compiler (x86_64-w64-mingw32-g++-posix). Every
header in platform/ but Vcl.h is checked, all in one file per order:

- with <windows.h> included before them, and after them, they compile with
  no error and no warning;
- a constant of theirs with the name of one of the system's macros has the
  system's value;
- they leave every macro of the system's header as they found it, and no
  such macro changes them: every name of theirs that the system's header
  makes a macro appears as often in them with <windows.h> first as without
  it. Since each header restores the system's macros, each one sees them
  whole, and one file per order stands for one per header.

Vcl.h is the program's prelude, which brings the layer's names into the
global namespace; the system's HWND, DWORD and HICON are there with other
types, so the two are never in one file.
"""

import concurrent.futures
import pathlib
import re
import subprocess
import sys

FLAGS = ["-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-x", "c++"]
IDENTIFIER = re.compile(r"\b[A-Za-z_]\w*\b")
LITERAL = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')
LINE_MARKER = re.compile(r'^# \d+ "([^"]*)"')
VALUED = re.compile(r"\b([A-Za-z_]\w*)\s*=(?!=)")


def compile_text(compiler, source, args, text, what):
    result = subprocess.run([compiler, *FLAGS, "-I", str(source), *args, "-"],
                            input=text, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"windows_headers: {what}:\n{result.stderr}")
    return result.stdout


def macros(preprocessed):
    """Name -> definition, from the output of -dM -E."""
    found = {}
    for line in preprocessed.splitlines():
        match = re.match(r"#define (\w+)(\([^)]*\))? ?(.*)$", line)
        if match:
            found[match.group(1)] = (match.group(2) or "") + " " + match.group(3)
    return found


def layer_names(preprocessed, layer_dir):
    """Every identifier in the preprocessed text that came from the layer's
    headers, with how often it appears; and the names given a value there
    (an enumerator, a constant)."""
    counts = {}
    valued = set()
    current = ""
    for line in preprocessed.splitlines():
        marker = LINE_MARKER.match(line)
        if marker:
            current = str(pathlib.Path(marker.group(1)).resolve())
            continue
        if line.startswith("#") or not current.startswith(layer_dir):
            continue
        code = LITERAL.sub(" ", line)
        for name in IDENTIFIER.findall(code):
            counts[name] = counts.get(name, 0) + 1
        valued.update(VALUED.findall(code))
    return counts, valued


def main():
    compiler, source = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
    layer_dir = str(source / "platform") + "/"
    files = [h for h in sorted((source / "platform").glob("*.h")) if h.name != "Vcl.h"]
    headers = "".join(f'#include "platform/{h.name}"\n' for h in files)
    system = "#include <windows.h>\n"
    # The system's macros as they stand after the standard headers the layer
    # includes, some of which change a few.
    standard = sorted({line for h in files for line in h.read_text().splitlines() if line.startswith("#include <")})

    system_macros = macros(compile_text(compiler, source, ["-dM", "-E"], system + "\n".join(standard) + "\n",
                                         "<windows.h>"))
    alone, valued = layer_names(compile_text(compiler, source, ["-E"], headers, "the headers"), layer_dir)
    first_text = compile_text(compiler, source, ["-E"], system + headers, "<windows.h> first")
    first, _ = layer_names(first_text, layer_dir)
    after_macros = macros(compile_text(compiler, source, ["-dM", "-E"], system + headers, "<windows.h> first"))

    faults = []
    for name, definition in system_macros.items():
        if after_macros.get(name) != definition:
            faults.append(f"{name}: the layer's headers change the system's macro; "
                          "push and pop it around the declaration")

    # A constant of the layer's with the name of a macro is declared only
    # where the system has not (see WinTypes.h); any other macro, such as the
    # A or W name of a function, must not reach the layer's text.
    constants = sorted(n for n in valued if n in system_macros)
    for name in sorted(n for n in alone if n in system_macros and n not in constants):
        if first.get(name, 0) != alone[name]:
            faults.append(f"{name}: <windows.h> included first changes this name in the layer's "
                          "headers; push and pop its macro around the declaration")
    if faults:
        sys.exit("windows_headers:\n" + "\n".join(faults))

    captures = "".join(f"constexpr long long layer_{n} = static_cast<long long>(vcl::{n});\n" for n in constants)
    checks = "".join(f'static_assert(layer_{n} == {n}, "{n}: not the system\'s value");\n' for n in constants)
    after_text = headers + captures + system + checks
    with concurrent.futures.ThreadPoolExecutor() as pool:
        runs = [pool.submit(compile_text, compiler, source, ["-fpreprocessed", "-fsyntax-only"], first_text,
                            "<windows.h> first"),
                pool.submit(compile_text, compiler, source, ["-fsyntax-only"], after_text,
                            "<windows.h> after")]
        for run in runs:
            run.result()
    print(f"windows_headers: {headers.count(chr(10))} headers beside <windows.h>; "
          f"{len(constants)} constants with the system's values: {' '.join(constants)}")


if __name__ == "__main__":
    main()
