#!/usr/bin/env python3
"""wine_on_own_display.sh takes its X server down whatever became of openbox.
Its program here is a stand-in for Wine that ends the wrapper's openbox (as
openbox now and then ends by itself under load) and says the display. Once
the wrapper has returned the program's status, no server answers on that
display: a server left running kept the test's output open, so that ctest
waited for it until its timeout, and the window prefix's lock, so that every
later test waited too.

usage: own_display_cleanup_test.py WRAPPER WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# The "Wine" the wrapper runs: ends its sibling openbox, waits until it has
# gone, prints the display and gives status 3.
STAND_IN = """#!/usr/bin/env bash
set -eu
wrapper=$PPID
for pid in $(ps -o pid= --ppid "$wrapper"); do
  if [[ $(ps -o comm= -p "$pid") == openbox ]]; then
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null && [[ $(ps -o stat= -p "$pid") != Z* ]]; do sleep 0.05; done
  fi
done
echo "$DISPLAY"
exit 3
"""


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    wrapper, work_dir = argv[1:]
    for tool in ("Xvfb", "openbox", "xprop", "ps", "flock"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed")
            return SKIP
    os.makedirs(work_dir, exist_ok=True)
    root = tempfile.mkdtemp(prefix="own-display-", dir=work_dir)
    template = os.path.join(root, "prefix")
    os.makedirs(template)
    open(os.path.join(template, "system.reg"), "w").close()
    stand_in = os.path.join(root, "wine")
    with open(stand_in, "w") as script:
        script.write(STAND_IN)
    os.chmod(stand_in, 0o755)

    with open(os.path.join(root, "output"), "w+") as output:
        status = subprocess.run(["bash", wrapper, stand_in], stdout=output,
                                stderr=subprocess.STDOUT,
                                env=dict(os.environ, WINEPREFIX=template)).returncode
        output.seek(0)
        text = output.read()
    display = text.strip().splitlines()[-1] if text.strip() else ""
    failures = []
    if status != 3:
        failures.append(f"the wrapper gave {status}, not the program's 3:\n{text}")
    if not display.startswith(":"):
        failures.append(f"the program said no display:\n{text}")
    else:
        probe = subprocess.run(["xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"],
                               capture_output=True, timeout=60)
        if probe.returncode == 0:
            failures.append(f"an X server still answers on {display} after the wrapper ended")
    for failure in failures:
        print(failure)
    if failures:
        return 1
    shutil.rmtree(root)
    print("the wrapper's server went with it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
