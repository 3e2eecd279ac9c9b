#!/usr/bin/env python3
"""teishutsu.exe under Wine as the examinee meets it: a staged demo kit with
the program inside, on a private Xvfb with openbox, driven with xdotool key
presses and clicks from the entry to "終了する": registration, confirmation,
the build (held until its progress window has been seen) and the completion
screens. Then its submission file: the expected name in the kit folder,
read with the kit's password by Python's zipfile and by Info-ZIP's unzip, and
the same as the Linux build's of the same kit with the same entry: jkp-pack's
entries in order (names, MS-DOS times, attributes, CRCs, sizes) and Deflate
streams, and seeded-pack's, given the random bytes of the Windows file's
encryption headers, the same bytes entry by entry. The kit's own log is left
out: it holds time-stamped lines.

Wine runs in a copy of the build's prefix, whose processes are ended however
the test ends. With TEISHUTSU_SCREENSHOT_DIR set, every screen is saved there.

usage: program_end_to_end_test.py LINUX_BUILD WINDOWS_BUILD SOURCE_DIR WORK_DIR WINE WINESERVER
       QT_BIN
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

# The comparison of the jkp-pack test, imported without leaving compiled
# files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from same_archive_test import (LOG, central_records, decrypt, read_archive,  # noqa: E402
                               windows_path)
from same_archive_test import compare as compare_streams  # noqa: E402

SKIP = 77
TITLE = "認定試験実施プログラム [提出用ファイル作成]"
MESSAGE_CAPTIONS = {"エラー", "確認", "警告", "情報"}
WIDTH, HEIGHT = 1280, 1024

# Designed places of the controls the examinee uses, in window pixels (the
# Linux end-to-end test's).
VENUE_CODE_FIELD = (243, 405)
NEXT_BUTTON = (649, 627)
SUBMIT_BUTTON_X, SUBMIT_BUTTON_FROM_BOTTOM = 628, 22
WARNING_YES_BUTTON = (62, 189)
HEADER_SPOT = (520, 50)  # the header band, below its title and left of 閉じる
END_BUTTON = (686, 505)
RESULT_SIZE = (740, 527)
REGISTRATION_SIZE = (720, 648)
WARNING_SIZE = (444, 209)

# A window found is painted and placed before anything is pressed on it:
# Wine maps a window before Qt's first paint has reached it.
SETTLE_SECONDS = 0.4


class Failure(Exception):
    pass


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class Window:
    def __init__(self, window_id, title, x, y, width, height):
        self.id, self.title = window_id, title
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"[{self.title} {self.width}x{self.height}+{self.x}+{self.y}]"


class Session:
    """A private X server with openbox, and the tools that drive it."""

    def __init__(self, root):
        self.root = root
        self.server = None
        self.manager = None
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
             "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        self.manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=self.display),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                   10, "openbox")

    def close(self):
        for process in (self.manager, self.server):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def run(self, command, timeout=20):
        result = subprocess.run(command, env=dict(os.environ, DISPLAY=self.display),
                                capture_output=True, timeout=timeout)
        return result.stdout.decode("utf-8", "replace")

    def describe(self, window_id):
        result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id],
                                env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                                timeout=20)
        if result.returncode != 0:
            return None
        fields = dict(line.split("=", 1) for line in result.stdout.decode().split() if "=" in line)
        title = self.run(["xdotool", "getwindowname", window_id]).rstrip("\n")
        return Window(window_id, title, int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]),
                      int(fields["HEIGHT"]))

    def windows(self):
        """The visible top-level windows with a name (Wine's names them all)."""
        ids = self.run(["xdotool", "search", "--onlyvisible", "--name", "."]).split()
        return [w for w in (self.describe(i) for i in ids) if w is not None]

    def click(self, window, x, y):
        self.run(["xdotool", "mousemove", "--window", window.id, str(x), str(y), "click", "1"])

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", window.id])

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "40", text])

    def keys(self, *keys):
        self.run(["xdotool", "key", "--delay", "60", *keys])

    def pixel(self, x, y):
        """The colour at (x, y) of the display, as ImageMagick writes it."""
        text = self.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "txt:-"])
        return text.splitlines()[-1].split()[1] if text else ""

    def property(self, window, name):
        return self.run(["xprop", "-id", window.id, name])

    def screenshot(self, name):
        folder = os.environ.get("TEISHUTSU_SCREENSHOT_DIR")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.run(["import", "-window", "root", os.path.join(folder, f"wine-e2e-{name}.png")])


def read_ini(path, section, key):
    """A value of a CP932 INI file of the kit."""
    current = None
    for line in open(path, "rb").read().decode("cp932").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
        elif current == section and line.startswith(key + "="):
            return line[len(key) + 1:]
    raise Failure(f"{path}: no {key} in [{section}]")


def expected_file_name(kit):
    """The exam's codes, the entry and the installation key, counter 1."""
    system = os.path.join(kit, "system", "system.ini")
    basic = [read_ini(system, "基本情報", key) for key in ("試験コード", "級コード", "バージョン",
                                                           "OS", "パターン")]
    date = read_ini(os.path.join(kit, "system", "shiken.ini"), "試験情報", "試験日")
    key = read_ini(system, "基本情報", "固有キー")
    return "_".join(["12345", *basic, date, "101"]) + f"［{key}］(1).jkp"


class ProgramRun:
    """teishutsu.exe started under Wine in the kit folder."""

    def __init__(self, session, root, kit, wine, wineserver, qt_bin, hold_release):
        self.session = session
        self.prefix = os.path.join(root, "wine-prefix")
        self.wineserver = wineserver
        self.environment = dict(
            os.environ, DISPLAY=session.display, WINEPREFIX=self.prefix, WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d", WINEPATH="Z:" + qt_bin,
            LC_ALL="ja_JP.UTF-8", TEISHUTSU_TEST_HOLD_BUILD=windows_path(hold_release))
        self.environment.pop("WAYLAND_DISPLAY", None)
        self.output_path = os.path.join(root, "program.log")
        with open(self.output_path, "wb") as output:
            self.process = subprocess.Popen([wine, "teishutsu.exe"], cwd=kit,
                                            env=self.environment, stdout=output,
                                            stderr=subprocess.STDOUT)

    def output(self):
        return open(self.output_path, "rb").read().decode("utf-8", "replace")

    def wait_for(self, what, match, timeout=60):
        last = []

        def found():
            nonlocal last
            if self.process.poll() is not None:
                raise Failure(f"the program ended ({self.process.returncode}) before {what}")
            last = self.session.windows()
            window = next((w for w in last if match(w)), None)
            # A message box nobody waits for ends the wait at once: it says
            # what went wrong (a key press that never reached its field).
            unexpected = next((w for w in last if w.title in MESSAGE_CAPTIONS), None)
            if window is None and unexpected is not None:
                self.session.screenshot("unexpected-message")
                raise Failure(f"a message box \"{unexpected.title}\" instead of {what}")
            return window

        try:
            window = wait_until(found, timeout, what)
        except Failure as failure:
            self.session.screenshot("missing-" + what)
            raise Failure(f"{failure}; on view: {last}\n{self.output()}") from None
        time.sleep(SETTLE_SECONDS)
        return self.session.describe(window.id) or window

    def end(self):
        """Ends Wine's processes of the prefix copy, whatever state they are in."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for ask in ("-k", "-w"):
            subprocess.run([self.wineserver, ask], env=self.environment, capture_output=True,
                           timeout=60)


def is_screen(window):
    return window.title == TITLE


def is_result(window):
    return is_screen(window) and (window.width, window.height) == RESULT_SIZE


def is_warning(window):
    return (window.width, window.height) == WARNING_SIZE and window.title not in MESSAGE_CAPTIONS


def expect_shaped_without_frame(session, window):
    """No frame of the window manager, and the window's region rounds its
    corners: the desktop shows at the very corner, the screen a few pixels in."""
    if session.property(window, "_NET_FRAME_EXTENTS").split("=")[-1].split() != \
            ["0,", "0,", "0,", "0"]:
        raise Failure(f"the screen has a frame: {session.property(window, '_NET_FRAME_EXTENTS')}")
    desktop = session.pixel(0, 0)
    corner = session.pixel(window.x, window.y)
    inside = session.pixel(window.x + 12, window.y + 12)
    if corner != desktop or inside == desktop:
        raise Failure(f"the corners are not rounded: {corner} at the corner, {inside} inside, "
                      f"{desktop} on the desktop")


def drag_by_header(session, window, dx, dy):
    """The screen follows its header band dragged with the left button, as a
    title bar would move it; returns it where it went."""
    target = (window.x + dx, window.y + dy)
    session.run(["xdotool", "mousemove", "--window", window.id, str(HEADER_SPOT[0]),
                 str(HEADER_SPOT[1]), "mousedown", "1", "mousemove_relative", "--", str(dx),
                 str(dy)])

    def arrived():
        now = session.describe(window.id)
        return now if now is not None and (now.x, now.y) == target else None

    try:
        moved = wait_until(arrived, 10, "the screen to follow the drag")
    finally:
        session.run(["xdotool", "mouseup", "1"])
    return moved


def drive(session, program, hold_release):
    """From the start to "終了する"; the program then ends by itself."""
    registration = program.wait_for(
        "registration", lambda w: is_screen(w) and (w.width, w.height) == REGISTRATION_SIZE)
    if (registration.x, registration.y) != ((WIDTH - registration.width) // 2,
                                            (HEIGHT - registration.height) // 2):
        raise Failure(f"the registration screen is not centred: {registration}")
    session.screenshot("1-registration")
    expect_shaped_without_frame(session, registration)
    session.activate(registration)
    registration = drag_by_header(session, registration, -100, -80)
    session.click(registration, *VENUE_CODE_FIELD)
    session.type("12345")
    session.keys("Tab")
    session.type("101")
    session.keys("Tab")
    session.type("Yamada")
    session.keys("Tab")
    session.type("Taro")
    # The newest year, January, the 1st, and 男.
    session.keys("Tab", "Down", "Tab", "Down", "Tab", "Down", "Tab", "space")
    session.screenshot("2-registration-entered")
    session.click(registration, *NEXT_BUTTON)

    confirmation = program.wait_for(
        "confirmation", lambda w: is_screen(w) and w.id != registration.id and not is_result(w)
        and w.width < WIDTH)
    session.screenshot("3-confirmation")
    session.click(confirmation, SUBMIT_BUTTON_X, confirmation.height - SUBMIT_BUTTON_FROM_BOTTOM)

    progress = program.wait_for(
        "progress", lambda w: w.title in ("提出用ファイル作成", *MESSAGE_CAPTIONS) or is_result(w)
        or is_warning(w))
    if progress.title != "提出用ファイル作成" or progress.width != WARNING_SIZE[0]:
        session.screenshot("unexpected-instead-of-progress")
        raise Failure(f"no progress window but {progress}")
    session.screenshot("4-progress")
    open(hold_release, "w").write("go\n")

    result = program.wait_for(
        "result", lambda w: is_result(w) or is_warning(w) or w.title in MESSAGE_CAPTIONS)
    if not is_result(result):
        session.screenshot("unexpected-instead-of-result")
        raise Failure(f"every part of the demo kit is answered, yet {result} came up")
    session.screenshot("5-completion")
    if not any((w.x, w.y, w.width, w.height) == (0, 0, WIDTH, HEIGHT)
               for w in session.windows()):
        raise Failure("no backdrop covers the whole display")
    if (result.x, result.y) != ((WIDTH - RESULT_SIZE[0]) // 2, (HEIGHT - RESULT_SIZE[1]) // 2):
        raise Failure(f"the result screen is not centred: {result}")
    if "_NET_WM_STATE_ABOVE" not in session.property(result, "_NET_WM_STATE"):
        raise Failure("the result screen is not kept on top")
    session.click(result, *END_BUTTON)
    try:
        status = program.process.wait(60)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after 終了する") from None
    if status != 0:
        raise Failure(f"the program ended with {status}:\n{program.output()}")


def header_bytes(path, password):
    """The ten random bytes of every entry's encryption header, in entry order,
    as the archive writer draws them: twenty an entry, the second ten for the
    header of a stored retry (the same ten here, whichever was used). The
    writer passes them through the cipher once before the header's own pass."""
    _, _, entries = read_archive(path, password)
    drawn = bytearray()
    for entry in entries:
        ten = decrypt(decrypt(entry.data[:12], password)[:10], password)
        drawn += ten + ten
    return bytes(drawn)


def without_offset(central_record):
    """A central record without its local header's offset (bytes 42 to 45),
    which moves with the size of the log before it."""
    return central_record[:42] + central_record[46:]


def compare_whole(linux_file, windows_file, password):
    failures = []
    linux_blob, linux_infos, linux_entries = read_archive(linux_file, password)
    windows_blob, windows_infos, windows_entries = read_archive(windows_file, password)
    if [i.filename for i in linux_infos] != [i.filename for i in windows_infos]:
        return ["seeded-pack: the entries differ"]
    linux_central, _ = central_records(linux_blob)
    windows_central, _ = central_records(windows_blob)
    for index, (ours, theirs) in enumerate(zip(linux_entries, windows_entries)):
        name = ours.info.filename
        if name == LOG:
            continue
        for part in ("local_header", "data", "descriptor"):
            if getattr(ours, part) != getattr(theirs, part):
                failures.append(f"seeded-pack: {name}: the {part} bytes differ")
        if without_offset(linux_central[index]) != without_offset(windows_central[index]):
            failures.append(f"seeded-pack: {name}: the central record differs")
    return failures


def check_archive(kit, linux_build, root):
    failures = []
    files = sorted(name for name in os.listdir(kit) if name.endswith(".jkp"))
    expected = expected_file_name(kit)
    if files != [expected]:
        raise Failure(f"submission files {files} in the kit folder, expected [{expected!r}]")
    if os.path.exists(os.path.join(kit, "system", "temp.zip")):
        failures.append("temp.zip is left behind")
    archive = os.path.join(kit, expected)
    password_text = read_ini(os.path.join(kit, "teishutsu.ini"), "Archive", "Password")
    password = password_text.encode("cp932")

    with zipfile.ZipFile(archive, metadata_encoding="cp932") as opened:
        opened.setpassword(password)
        bad = opened.testzip()
        if bad is not None:
            failures.append(f"zipfile: a bad entry {bad}")
        names = [info.filename for info in opened.infolist()]
    for name in ("system.ini", "shiken.ini", LOG, "1\\a.csv"):
        if name not in names:
            failures.append(f"no {name} in the archive: {names}")
    shiken = os.path.join(kit, "system", "shiken.ini")
    for key, value in (("会場コード", "12345"), ("受験番号", "101"), ("姓", "Yamada"),
                       ("名", "Taro"), ("月", "1"), ("日", "1"), ("性別", "1")):
        if read_ini(shiken, "受験者情報", key) != value:
            failures.append(f"shiken.ini: {key} is not {value}")
    unzip = subprocess.run(["unzip", "-t", "-P", password_text, archive], capture_output=True,
                           timeout=60)
    if unzip.returncode != 0 or b"No errors detected" not in unzip.stdout:
        failures.append(f"unzip -t: {unzip.stdout.decode('utf-8', 'replace')}")

    # The Linux build on the kit as the Windows run left it, its file taken
    # away: the same entry, the same answer files and times.
    for tool, command, stdin in (
            ("jkp-pack", [os.path.join(linux_build, "tools", "jkp-pack")], None),
            ("seeded-pack", [os.path.join(linux_build, "tests", "seeded-pack"), "--header-bytes"],
             header_bytes(archive, password))):
        linux_kit = os.path.join(root, tool + "-linux")
        shutil.copytree(kit, linux_kit, symlinks=True)
        os.remove(os.path.join(linux_kit, expected))
        made = subprocess.run(command + [linux_kit, "12345", "101"], input=stdin,
                              capture_output=True, timeout=120)
        if made.returncode != 0:
            failures.append(f"{tool} failed: {made.stderr.decode('utf-8', 'replace')}")
            continue
        name = made.stdout.decode("utf-8").strip()
        if name != expected:
            failures.append(f"{tool}: named {name!r} on Linux, {expected!r} under Wine")
            continue
        linux_file = os.path.join(linux_kit, name)
        failures += compare_streams(tool, linux_file, archive, password, False)
        if tool == "seeded-pack":
            failures += compare_whole(linux_file, archive, password)
    return failures


def stop_on_terminate(number, frame):
    raise Failure(f"stopped by signal {number}")


def main(argv):
    # A stopped run (a timeout) still ends the X server and Wine's processes.
    signal.signal(signal.SIGTERM, stop_on_terminate)
    if len(argv) != 8:
        print(__doc__)
        return 2
    linux_build, windows_build, source_dir, work_dir, wine, wineserver, qt_bin = argv[1:]
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "import", "unzip"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed")
            return SKIP
    for program in (os.path.join(linux_build, "tools", "jkp-pack"),
                    os.path.join(linux_build, "tests", "seeded-pack")):
        if not os.access(program, os.X_OK):
            print(f"the Linux build is not built: {program} (scripts/build.sh dev)")
            return SKIP
    os.makedirs(work_dir, exist_ok=True)
    root = tempfile.mkdtemp(prefix="program-e2e-", dir=work_dir)
    # 表 ends in the byte 0x5C in CP932: no path may take it for a separator.
    kit = os.path.join(root, "受験者", "表示キット")
    os.makedirs(os.path.dirname(kit))
    subprocess.run(["bash", os.path.join(source_dir, "scripts", "stage-kit.sh"), kit,
                    os.path.join(windows_build, "app", "teishutsu.exe")],
                   check=True, capture_output=True)
    os.rename(os.path.join(kit, "teishutsu"), os.path.join(kit, "teishutsu.exe"))
    # A prefix of its own: ending its Wine processes ends no other test's.
    shutil.copytree(os.path.join(windows_build, "wine-prefix"), os.path.join(root, "wine-prefix"),
                    symlinks=True)
    hold_release = os.path.join(root, "release-build")

    session = program = None
    failures = []
    try:
        session = Session(root)
        program = ProgramRun(session, root, kit, wine, wineserver, qt_bin, hold_release)
        drive(session, program, hold_release)
        program.end()
        failures = check_archive(kit, linux_build, root)
    except Failure as failure:
        failures.append(str(failure))
    finally:
        if program is not None:
            program.end()
        if session is not None:
            session.close()
        # Some 0.7 GB, and nothing a failure needs looked at.
        shutil.rmtree(os.path.join(root, "wine-prefix"), ignore_errors=True)
    for failure in failures:
        print(failure)
    if failures:
        print(f"the run's files are kept in {root}")
        return 1
    shutil.rmtree(root)
    print("teishutsu.exe made the Linux build's submission file")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
