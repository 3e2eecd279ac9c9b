#!/usr/bin/env python3
"""Reads an archive with Python's zipfile, an independent reader.

zip_check.py ARCHIVE [--password PW] [--sources DIR]...

Prints one line per entry, tab-separated: name (decoded as cp932, printed in
UTF-8), flag bits, compression method, create version, create system, extract
version, external attributes, CRC-32, compressed size, file size, and whether
the decrypted bytes equal the file DIR/<name> in one of the DIRs ("same",
"differs", "-" without --sources). The last line is "testzip=" followed by
the first bad name or "None". Exits 1 when the archive cannot be read.
"""
import argparse
import pathlib
import sys
import unicodedata
import zipfile

# Characters whose Shift_JIS byte pair decodes (the Windows way, as cp932
# does) to another character than the one Linux input methods type: a source
# named with the typed one is stored under the same bytes.
TYPED_FORMS = str.maketrans({
    "\u301c": "\uff5e",  # WAVE DASH -> FULLWIDTH TILDE (81 60)
    "\u2212": "\uff0d",  # MINUS SIGN -> FULLWIDTH HYPHEN-MINUS (81 7C)
    "\u2014": "\u2015",  # EM DASH -> HORIZONTAL BAR (81 5C)
    "\u2016": "\u2225",  # DOUBLE VERTICAL LINE -> PARALLEL TO (81 61)
    "\u00a2": "\uffe0", "\u00a3": "\uffe1", "\u00ac": "\uffe2",
})


def stored_form(name):
    """The name a source named `name` is stored under: composed (NFC, a name
    written decomposed as macOS does), each typed form as its Shift_JIS one."""
    return unicodedata.normalize("NFC", name).translate(TYPED_FORMS)


def source_of(folder, parts):
    """The file DIR/<parts>, a part also found under its typed or
    decomposed form."""
    path = pathlib.Path(folder)
    for part in parts:
        candidate = path / part
        if not candidate.exists() and path.is_dir():
            typed = [c for c in path.iterdir() if stored_form(c.name) == part]
            if len(typed) == 1:
                candidate = typed[0]
        path = candidate
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archive")
    parser.add_argument("--password", default="")
    parser.add_argument("--sources", action="append")
    args = parser.parse_args()
    password = args.password.encode("cp932") if args.password else None
    try:
        with zipfile.ZipFile(args.archive, metadata_encoding="cp932") as archive:
            if password:
                archive.setpassword(password)
            for info in archive.infolist():
                same = "-"
                if args.sources is not None:
                    data = archive.read(info)
                    parts = info.filename.split("\\")
                    found = [source_of(folder, parts) for folder in args.sources]
                    same = "same" if any(f.is_file() and f.read_bytes() == data
                                         for f in found) else "differs"
                print("\t".join(str(v) for v in (
                    info.filename, info.flag_bits, info.compress_type, info.create_version,
                    info.create_system, info.extract_version, info.external_attr, info.CRC,
                    info.compress_size, info.file_size, same)))
            print(f"testzip={archive.testzip()}")
    except Exception as error:  # any failure of the reader is a failed check
        print(f"error: {error!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
