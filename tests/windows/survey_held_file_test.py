#!/usr/bin/env python3
"""jkp-survey.exe under Wine lists every answer file of the demo kit, and a
file that another Wine process holds open without sharing (as an office
program holds its document) with the open-file text, as the Linux build
lists a held file. The holder is the services' test holder
(tests/platform/win32_holder); the kit is given as a Windows path.

usage: survey_held_file_test.py WINDOWS_BUILD SOURCE_DIR WORK_DIR -- EMULATOR...
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HELD_TEXT = "（ファイルを保存して閉じてください）"
ANSWERS = ["問題2\\ソート結果.xlsx", "問題2\\メモ.txt", "売上集計表.xlsx"]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def survey_lines(emulator, tool, kit):
    result = subprocess.run(emulator + [tool, windows_path(kit)], capture_output=True, timeout=300)
    if result.returncode != 0:
        raise SystemExit(f"jkp-survey.exe failed ({result.returncode}): "
                         f"{result.stderr.decode('utf-8', 'replace')}")
    survey = json.loads(result.stdout.decode("utf-8"))
    return [line["text"] for part in survey["parts"] for line in part["lines"]]


def line_of(lines, name):
    return next((line for line in lines if line.startswith("　・" + name + " ")), None)


def main(argv):
    if len(argv) < 5 or argv[4] != "--":
        print(__doc__)
        return 2
    build, source_dir, work_dir, emulator = argv[1], argv[2], argv[3], argv[5:]
    tool = os.path.join(build, "tools", "jkp-survey.exe")
    holder_tool = os.path.join(build, "tests", "win32_holder.exe")
    os.makedirs(work_dir, exist_ok=True)
    root = tempfile.mkdtemp(prefix="survey-held-", dir=work_dir)
    kit = os.path.join(root, "キット")
    subprocess.run(["bash", os.path.join(source_dir, "scripts", "stage-kit.sh"), kit],
                   check=True, capture_output=True)
    failures = []

    lines = survey_lines(emulator, tool, kit)
    for name in ANSWERS:
        line = line_of(lines, name)
        if line is None or HELD_TEXT in line:
            failures.append(f"not held: {name} listed as {line!r}")

    held = os.path.join(kit, "実技用", "売上集計表.xlsx")
    holder = subprocess.Popen(emulator + [holder_tool, "file", windows_path(held)],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        said = holder.stdout.readline().decode().strip()
        if said != "ready":
            failures.append(f"the holder said {said!r}")
        else:
            lines = survey_lines(emulator, tool, kit)
            for name in ANSWERS:
                line = line_of(lines, name)
                wanted = name == "売上集計表.xlsx"
                if line is None or (HELD_TEXT in line) != wanted:
                    failures.append(f"{'held' if wanted else 'free'}: {name} listed as {line!r}")
    finally:
        holder.stdin.close()
        holder.wait(timeout=120)

    for failure in failures:
        print(failure)
    if not failures:
        shutil.rmtree(root)
        print("the held file is listed as open, the others with their times")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
