#!/usr/bin/env python3
"""deflate-file.exe under Wine writes exactly the bytes of the Linux
deflate-file, on a varied sample made here from fixed seeds: text, Japanese
text in Shift_JIS, structured binary, random bytes, empty and one-byte files,
long runs and short periods, mixtures that switch block kinds, and many small
files of sizes around the encoder's limits. Names with characters that the
ANSI code page cannot hold are among them, in the list and as the list's own
name on the command line, so a narrow file call or the narrow argv on the
Windows side fails the test.

Both tools run once each in batch mode. Every output is also inflated by
zlib, and its CRC-32 checked against zlib's, so that two builds agreeing on
a wrong stream cannot pass. The batch ends with OUT naming IN, which both
must refuse without touching IN.

usage: deflate_file_same_bytes_test.py LINUX_TOOL WINDOWS_TOOL WORK_DIR -- EMULATOR...
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77

PHRASES = [
    "受験者は試験時間内に答案ファイルを保存してください。",
    "表計算の問題：売上表を作成し、合計と平均を求めなさい。",
    "文書作成の問題　第１問　次の文章を入力し、見出しを付けなさい。",
    "ｶﾀｶﾅ半角もまじえて、ＡＢＣ全角英字と　１２３全角数字。",
    "①②③　㈱　髙﨑　〜ではなく～　－ではなく−",
]


def japanese_text(rng, size):
    parts, length = [], 0
    while length < size:
        line = rng.choice(PHRASES).replace("〜", "～").replace("−", "－")
        encoded = (line + "\r\n").encode("cp932")
        parts.append(encoded)
        length += len(encoded)
    return b"".join(parts)[:size]


def ascii_text(rng, size):
    words = ["answer", "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
             "sheet", "total", "average", "=SUM(B2:B9)", "\t", "1234", "2027"]
    parts, length = [], 0
    while length < size:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(1, 14))) + "\r\n"
        parts.append(line.encode())
        length += len(line)
    return b"".join(parts)[:size]


def structured_binary(rng, size):
    # Tables of little-endian records, as office files and pictures hold them.
    out = bytearray()
    record = 0
    while len(out) < size:
        out += struct.pack("<IHhf", record, record % 977, -record % 300, record / 7.0)
        out += bytes(rng.choice([0, 0, 0, 4, 8]))
        record += 1
    return bytes(out[:size])


def random_bytes(rng, size):
    return rng.randbytes(size)


def runs(rng, size):
    out = bytearray()
    while len(out) < size:
        out += bytes([rng.randrange(256)]) * rng.randint(1, 2000)
    return bytes(out[:size])


def period(length):
    def make(rng, size):
        unit = rng.randbytes(length)
        return (unit * (size // length + 1))[:size]
    return make


def mixture(rng, size):
    makers = [ascii_text, japanese_text, random_bytes, runs, structured_binary]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(makers)(rng, rng.randint(1, 70000))
    return bytes(out[:size])


def sample():
    rng = random.Random(20270103)
    files = {
        "empty.bin": b"",
        "one-byte.txt": b"a",
        "two-bytes.bin": b"\x00\xff",
        "text.txt": ascii_text(rng, 1_500_000),
        "答案〜日本語.txt": japanese_text(rng, 800_000),
        "résumé.bin": structured_binary(rng, 600_000),
        "random.bin": random_bytes(rng, 400_000),
        "zeros.bin": bytes(1_000_000),
        "period-2.bin": period(2)(rng, 300_000),
        "period-258.bin": period(258)(rng, 300_000),
        "period-32768.bin": period(32768)(rng, 300_000),
        "runs.bin": runs(rng, 500_000),
        "mixture.bin": mixture(rng, 2_000_000),
    }
    makers = [ascii_text, japanese_text, structured_binary, random_bytes, runs, mixture,
              period(3), period(4096)]
    edges = [3, 4, 257, 258, 259, 32767, 32768, 32769, 65535, 65536, 65537]
    for index in range(60):
        size = rng.choice(edges) + rng.randint(-2, 2) if index % 2 else rng.randint(0, 300_000)
        maker = makers[index % len(makers)]
        files[f"small-{index:02d}-{maker.__name__}.bin"] = maker(rng, max(size, 0))
    return files


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write_list(path, pairs):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for source, target in pairs:
            out.write(f"{source}\t{target}\n")


def crc_lines(output):
    return [line.strip() for line in output.decode("utf-8", "replace").splitlines()]


def run_batch(command, label, count, retry_silent):
    """The tool's output lines. A Wine start that printed nothing at all, on
    either stream, is started once more: Wine has been seen to fail so, very
    rarely, before the program ran. The batch ends with the one pair that
    must fail, so exit status 1 is the expected one."""
    for attempt in (1, 2):
        done = subprocess.run(command, capture_output=True)
        lines = crc_lines(done.stdout)
        silent = not done.stdout and not done.stderr
        if not silent or not retry_silent or attempt == 2:
            break
        print(f"{label}: start {attempt} printed nothing (exit {done.returncode}); "
              "starting once more")
    if done.returncode != 1 or len(lines) != count:
        print(f"{label}: exit {done.returncode} (1 expected), {len(lines)} of {count} lines")
        print(f"{label} stderr:\n{done.stderr.decode('utf-8', 'replace')}")
    return lines, done.stderr.decode("utf-8", "replace")


def main(argv):
    if len(argv) < 6 or argv[4] != "--":
        print(__doc__)
        return 2
    linux_tool, windows_tool, work_dir, emulator = argv[1], argv[2], argv[3], argv[5:]
    if not os.access(linux_tool, os.X_OK):
        print(f"the Linux deflate-file is not built: {linux_tool} "
              "(scripts/build.sh dev, or set TEISHUTSU_LINUX_DEFLATE_FILE)")
        return SKIP
    os.makedirs(work_dir, exist_ok=True)
    root = tempfile.mkdtemp(prefix="same-bytes-", dir=work_dir)
    for folder in ("in", "linux", "windows"):
        os.mkdir(os.path.join(root, folder))

    files = sample()
    names = sorted(files)
    for name in names:
        with open(os.path.join(root, "in", name), "wb") as out:
            out.write(files[name])
    linux_list = os.path.join(root, "linux.list")
    # The list's own name reaches the tool on its command line.
    windows_list = os.path.join(root, "一覧〜é.list")
    # Last, OUT naming IN: refused, and IN left as it was, on both systems.
    kept = os.path.join(root, "in", "text.txt")
    write_list(linux_list, [(os.path.join(root, "in", n), os.path.join(root, "linux", n + ".raw"))
                            for n in names] + [(kept, kept)])
    write_list(windows_list, [(windows_path(os.path.join(root, "in", n)),
                               windows_path(os.path.join(root, "windows", n + ".raw")))
                              for n in names] + [(windows_path(kept), windows_path(kept))])

    count = len(names) + 1
    linux_crcs, linux_err = run_batch([linux_tool, "--batch", linux_list], "Linux", count, False)
    windows_crcs, windows_err = run_batch(
        emulator + [windows_tool, "--batch", windows_path(windows_list)], "Windows", count, True)

    failures = []
    for index, name in enumerate(names):
        data = files[name]
        expected_crc = f"{zlib.crc32(data):08x}"
        linux_crc = linux_crcs[index] if index < len(linux_crcs) else "(none)"
        windows_crc = windows_crcs[index] if index < len(windows_crcs) else "(none)"
        linux_out = os.path.join(root, "linux", name + ".raw")
        windows_out = os.path.join(root, "windows", name + ".raw")
        problems = []
        if linux_crc != expected_crc:
            problems.append(f"Linux CRC {linux_crc}, zlib's {expected_crc}")
        if windows_crc != expected_crc:
            problems.append(f"Windows CRC {windows_crc}, zlib's {expected_crc}")
        linux_bytes = open(linux_out, "rb").read() if os.path.exists(linux_out) else None
        windows_bytes = open(windows_out, "rb").read() if os.path.exists(windows_out) else None
        if linux_bytes is None or windows_bytes is None:
            problems.append("an output is missing")
        else:
            if windows_bytes != linux_bytes:
                at = next((i for i, (a, b) in enumerate(zip(linux_bytes, windows_bytes)) if a != b),
                          min(len(linux_bytes), len(windows_bytes)))
                problems.append(f"outputs differ from byte {at} ({len(linux_bytes)} bytes "
                                f"on Linux, {len(windows_bytes)} on Windows)")
            try:
                inflater = zlib.decompressobj(-15)
                back = inflater.decompress(linux_bytes) + inflater.flush()
                if back != data or not inflater.eof or inflater.unused_data:
                    problems.append("zlib does not inflate the Linux output to the input")
            except zlib.error as error:
                problems.append(f"zlib refuses the Linux output: {error}")
        if problems:
            failures.append(f"{name} ({len(data)} bytes, pair {index + 1}): " + "; ".join(problems))

    for label, lines, err in (("Linux", linux_crcs, linux_err),
                              ("Windows", windows_crcs, windows_err)):
        if lines[len(names):] != ["-"] or "same file" not in err:
            failures.append(f"{label}: OUT naming IN was not refused as the same file")
    if open(kept, "rb").read() != files["text.txt"]:
        failures.append("text.txt changed when it was named as its own output")

    total = sum(len(data) for data in files.values())
    if failures:
        print(f"Windows and Linux disagree, or a tool is wrong; the files are kept in {root}")
        for failure in failures:
            print("  " + failure)
        return 1
    print(f"{len(names)} files, {total} bytes: the same bytes on Windows as on Linux")
    shutil.rmtree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
