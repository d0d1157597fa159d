#!/usr/bin/env python3
"""The lock contracts of the Windows-only sources, checked by clang's thread-safety analysis.

The Windows build compiles with GCC, which ignores the annotations of base/ThreadSafety.h, so
every win32/ source that uses them (itself or through its own header) is parsed here once more
by clang for the same target, headers and definitions, with the analysis as an error.

Usage: thread_safety_win32.py <clang++> <the Windows C++ compiler> <compile_commands.json> <src>
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

TARGET = "i686-w64-mingw32"
USES = re.compile(r"VELMOR_(GUARDED_BY|PT_GUARDED_BY|REQUIRES|ACQUIRE|RELEASE|EXCLUDES)"
                  r"|\b(MutexLock|RecursiveLock|ReaderLock|WriterLock)\b")
# A contract broken on purpose: the check must report it, or it checks nothing.
BROKEN = """#include "base/ThreadSafety.h"
struct Counter {
    velmor::Mutex lock;
    int value VELMOR_GUARDED_BY(lock) = 0;
    int Read() { return value; }
};
"""


def system_includes(compiler):
    """The C++ header directories the Windows compiler searches, in order."""
    out = subprocess.run([compiler, "-xc++", "-E", "-v", "-"], input="", text=True,
                         capture_output=True).stderr
    dirs, inside = [], False
    for line in out.splitlines():
        if line.startswith("#include <...> search starts here"):
            inside = True
        elif line.startswith("End of search list"):
            break
        elif inside:
            dirs.append(os.path.normpath(line.strip()))
    return dirs


def kept_flags(command):
    """Definitions, include paths and the language level of one compile command."""
    words = shlex.split(command)
    kept, i = [], 1
    while i < len(words):
        w = words[i]
        if w in ("-isystem", "-I", "-D", "-include"):
            kept += [w, words[i + 1]]
            i += 2
            continue
        if w.startswith(("-D", "-I", "-std=")):
            kept.append(w)
        i += 1
    return kept


def uses_annotations(path):
    stem, _ = os.path.splitext(path)
    for candidate in (path, stem + ".h"):
        if os.path.exists(candidate):
            with open(candidate, encoding="utf-8", errors="replace") as f:
                if USES.search(f.read()):
                    return True
    return False


def analyse(clang, base, flags, source=None, text=None):
    command = [clang, "--target=" + TARGET, "-fsyntax-only", "-nostdinc++",
               "-Wno-everything", "-Wthread-safety", "-Werror=thread-safety"]
    command += base + flags
    command += [source] if source else ["-xc++", "-"]
    run = subprocess.run(command, input=text, text=True, capture_output=True)
    return run.returncode, run.stderr


def main():
    clang, compiler, database, src = sys.argv[1:5]
    src = os.path.realpath(src)
    base = []
    for d in system_includes(compiler):
        base += ["-isystem", d]
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)

    chosen = {}
    for e in entries:
        path = os.path.realpath(e["file"])
        if not path.startswith(src + os.sep) or os.sep + "win32" + os.sep not in path:
            continue
        if path.endswith(".cpp") and uses_annotations(path):
            chosen[path] = kept_flags(e["command"])
    if not chosen:
        print("no Windows source uses the annotations: the check has nothing to do")
        return 1

    any_flags = next(iter(chosen.values()))
    code, err = analyse(clang, base, any_flags, text=BROKEN)
    if code == 0 or "requires holding mutex" not in err:
        print("the analysis does not report a broken contract:\n" + err)
        return 1

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        runs = {path: pool.submit(analyse, clang, base, flags, path)
                for path, flags in sorted(chosen.items())}
        for path, run in runs.items():
            code, err = run.result()
            name = os.path.relpath(path, src)
            if code != 0:
                failed += 1
                print("FAIL " + name + "\n" + err)
            else:
                print("ok   " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
