#!/usr/bin/env python3
"""No narrow file call in the sources of the Windows build.

Windows reads a narrow path in the ANSI code page: under code page 932
"答案〜.txt" cannot be named at all, and "résumé.txt" silently becomes
"resume.txt", another file. Every file call of the program and its tools
must be the wide one (platform/win32 converts at each call). This reads the
sources the Windows build compiles (its compile_commands.json), and the
headers of the same folders, without comments and string literals, and
names every narrow call it finds: the C library's (fopen, stat, remove,
_open, ...), the ANSI forms of the Win32 calls (CreateFileA, ...), and the
standard library's file streams and std::filesystem, which take narrow
paths as ANSI on Windows. platform/posix is the POSIX build's alone; the
tests' own files are not the program's.

usage: narrow_calls_test.py COMPILE_COMMANDS SOURCE_DIR
"""
import json
import os
import re
import sys

PRODUCT_FOLDERS = ("common", "answers", "package", "platform", "tools", "deflate", "zip",
                   "submission", "app", "screens", "controls")
NOT_WINDOWS = ("platform/posix/", "platform/qt/")

NARROW = re.compile(
    r"(?<![\w.>:])(?:::|std::)?(fopen|freopen|stat|lstat|_stat\w*|remove|rename|unlink|_unlink"
    r"|opendir|_open|_sopen|access|_access|mkdir|_mkdir|rmdir|_rmdir|chmod|_chmod|_findfirst\w*"
    r"|realpath|_fullpath)\s*\("
    r"|(?<![\w.>])::open\s*\("
    r"|\b(CreateFileA|FindFirstFileA|FindFirstFileExA|FindNextFileA|DeleteFileA|MoveFileA"
    r"|MoveFileExA|ReplaceFileA|CopyFileA|GetFileAttributesA|GetFileAttributesExA"
    r"|SetFileAttributesA|CreateDirectoryA|RemoveDirectoryA|GetFullPathNameA|LoadLibraryA"
    r"|GetTempPathA|GetModuleFileNameA|CreateProcessA|ShellExecuteA)\b"
    r"|\bstd::(i|o)?fstream\b|\bstd::filesystem\b")

COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                               re.S)


def code_of(text):
    # Comments and literals go; their line breaks stay, so lines keep their numbers.
    return COMMENT_OR_STRING.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    commands, source_dir = argv[1], os.path.realpath(argv[2])
    files = set()
    for entry in json.load(open(commands)):
        path = os.path.realpath(os.path.join(entry.get("directory", ""), entry["file"]))
        files.add(os.path.relpath(path, source_dir))
    for folder in PRODUCT_FOLDERS:
        for root, _, names in os.walk(os.path.join(source_dir, folder)):
            for name in names:
                if name.endswith(".h"):
                    files.add(os.path.relpath(os.path.join(root, name), source_dir))
    checked = sorted(f for f in files if f.split("/")[0] in PRODUCT_FOLDERS
                     and not f.startswith(NOT_WINDOWS))
    if not any(f.startswith("platform/win32/") for f in checked):
        print("no Windows sources in", commands)
        return 1
    found = []
    for relative in checked:
        text = open(os.path.join(source_dir, relative), encoding="utf-8", errors="replace").read()
        for number, line in enumerate(code_of(text).split("\n"), 1):
            if NARROW.search(line):
                found.append(f"{relative}:{number}: {line.strip()}")
    for line in found:
        print(line)
    print(f"{len(checked)} files read, {len(found)} narrow calls")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
