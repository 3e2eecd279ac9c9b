#!/usr/bin/env python3
"""Reads a submission file with Python's zipfile, a reader nobody here wrote.

end_to_end_check.py ARCHIVE PASSWORD KIT_FOLDER

Prints one line per entry in the archive's order: the stored name (decoded
as cp932, printed in UTF-8), a tab, and how the decrypted bytes compare with
the kit's file of that name: "same", "prefix" (the file on disk has grown
since, as the general log does) or "differs". Names are looked up below
KIT_FOLDER/system and then KIT_FOLDER, with "\\" as the separator. The last
line is "testzip=" and the first bad entry, or "None". Exits 1 when the
archive cannot be opened or read with the password.
"""
import pathlib
import sys
import zipfile


def compare(data, kit, name):
    parts = name.split("\\")
    for base in (kit / "system", kit):
        candidate = base.joinpath(*parts)
        if candidate.is_file():
            disk = candidate.read_bytes()
            if disk == data:
                return "same"
            if disk.startswith(data):
                return "prefix"
            return "differs"
    return "missing"


def main():
    archive_path, password, kit = sys.argv[1], sys.argv[2].encode("cp932"), pathlib.Path(sys.argv[3])
    try:
        with zipfile.ZipFile(archive_path, metadata_encoding="cp932") as archive:
            archive.setpassword(password)
            for info in archive.infolist():
                print(f"{info.filename}\t{compare(archive.read(info), kit, info.filename)}")
            print(f"testzip={archive.testzip()}")
    except (zipfile.BadZipFile, RuntimeError, OSError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
