# shellcheck shell=bash
# Debian's source packages through `apt-get source`, with a private source
# list and state: the system's apt configuration is read, never changed.
# Sourced by the scripts that cross-build Debian's sources for Windows:
#   debian_source APT_DIR DEST PACKAGE=VERSION...
# fetches and unpacks each source package (Debian's patches applied) in DEST.

# deb-src lines for the Debian suites the system takes its packages from, on
# the same mirror(s): the URIs of every source entry whose suite is bookworm
# or one of its updates, in one-line and in deb822 files alike.
debian_source_list() {
  python3 - "$1" <<'PY'
import glob, re, sys
entries = []
def add(uris, suites, components, signed_by):
    for uri in uris:
        for suite in suites:
            if suite == "bookworm" or suite.startswith("bookworm-"):
                option = f" [signed-by={signed_by}]" if signed_by else ""
                entries.append(f"deb-src{option} {uri} {suite} {' '.join(components)}")
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        line = line.split("#", 1)[0].strip()
        match = re.match(r"^deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line)
        if not match:
            continue
        signed = re.search(r"signed-by=(\S+?)[\s\]]", match.group(1) or "")
        add([match.group(2)], [match.group(3)], match.group(4).split(),
            signed.group(1) if signed else "")
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line:
                continue
            name, value = line.split(":", 1)
            fields[name.strip().lower()] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        add(fields.get("uris", "").split(), fields.get("suites", "").split(),
            fields.get("components", "").split(), fields.get("signed-by", ""))
if not entries:
    sys.exit("debian-source: no Debian bookworm entry in the system's apt sources")
open(sys.argv[1], "w").write("\n".join(dict.fromkeys(entries)) + "\n")
PY
}

debian_source() {
  local apt_dir=$1 dest=$2
  shift 2
  mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  debian_source_list "$apt_dir/sources.list"
  local apt_options=(
    -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=-"
    -o "Dir::State=$apt_dir/state"
    -o "Dir::Cache=$apt_dir/cache"
  )
  # As root apt hands downloads to its sandbox user, who may not enter a
  # private folder in root's home.
  if [ "$(id -u)" -eq 0 ]; then apt_options+=(-o "APT::Sandbox::User=root"); fi
  apt-get "${apt_options[@]}" -qq update
  (cd "$dest" && apt-get "${apt_options[@]}" -qq source "$@" >/dev/null)
}
