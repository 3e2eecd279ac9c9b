#!/usr/bin/env python3
"""No object of the Windows build's core libraries registers a destructor for
a thread_local object. With this tool chain such a destructor runs at the
thread's end after the thread library has already freed the thread's
thread_local storage, so it frees whatever that storage holds by then: under
load another thread's block, and the heap is broken (a worker of the package
step ending so left every other thread stopped on the heap's lock). The core
keeps such objects in pools (base/reuse_pool.h) instead.

usage: no_thread_local_destructors_test.py NM LIBRARY...
"""
import subprocess
import sys

REGISTRATIONS = ("__cxa_thread_atexit", "__cxa_thread_atexit_impl", "__mingw_cxa_thread_atexit")


def registering_members(nm, library):
    """The members of `library` that call a registration, by name."""
    listing = subprocess.run([nm, "-u", "-A", library], capture_output=True, check=True,
                             timeout=120).stdout.decode("utf-8", "replace")
    found = []
    for line in listing.splitlines():
        # library.a:member.obj:                 U __cxa_thread_atexit
        where, _, symbol = line.rpartition(" ")
        if symbol in REGISTRATIONS:
            found.append(where.split(":")[1] if where.count(":") >= 2 else where)
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    nm, libraries = argv[1], argv[2:]
    failures = []
    for library in libraries:
        for member in registering_members(nm, library):
            failures.append(f"{library}: {member} keeps a thread_local object with a destructor")
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"no thread_local destructor in {len(libraries)} libraries")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
