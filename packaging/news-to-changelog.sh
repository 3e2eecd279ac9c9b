#!/bin/sh
# Writes the Debian changelog of the native package from NEWS.md:
#   news-to-changelog.sh NEWS.md VERSION MAINTAINER [DATE] > changelog
# Each "## " heading of NEWS.md is one entry: "Unreleased" is the version
# being built, a heading that starts with a version number is that version.
# Each "- " item is one change, rewrapped to fit the changelog's 80 columns.
# DATE is RFC 5322 (date -R), the same for every entry: NEWS.md keeps no
# dates of its own. Without DATE: SOURCE_DATE_EPOCH when set, else the last
# commit of NEWS.md, else its modification time, so that the same sources
# give the same package.
set -eu
news=$1 version=$2 maintainer=$3 date=${4-}
if [ -z "$date" ]; then
  if [ -n "${SOURCE_DATE_EPOCH-}" ]; then
    date=$(LC_ALL=C date -R -u -d "@$SOURCE_DATE_EPOCH")
  else
    date=$(git -C "$(dirname "$news")" log -1 --format=%cD -- "$(basename "$news")" 2>/dev/null || true)
    [ -n "$date" ] || date=$(LC_ALL=C date -R -r "$news")
  fi
fi

awk -v version="$version" -v maintainer="$maintainer" -v date="$date" '
function flush_item(   words, count, i, line, prefix) {
  if (item == "") return
  count = split(item, words, /[ \t]+/)
  prefix = "  * "
  line = ""
  for (i = 1; i <= count; i++) {
    if (words[i] == "") continue
    if (line != "" && length(prefix line " " words[i]) > 78) {
      print prefix line
      prefix = "    "
      line = ""
    }
    line = (line == "" ? words[i] : line " " words[i])
  }
  if (line != "") print prefix line
  item = ""
}
function close_entry() {
  flush_item()
  if (open) printf "\n -- %s  %s\n", maintainer, date
  open = 0
}
/^## / {
  close_entry()
  heading = substr($0, 4)
  entry = (heading ~ /^[Uu]nreleased/) ? version : heading
  sub(/[ (].*/, "", entry)
  if (printed) print ""
  printf "teishutsu (%s) unstable; urgency=medium\n\n", entry
  open = 1
  printed = 1
  next
}
!open { next }
/^- / { flush_item(); item = substr($0, 3); next }
/^[ \t]+[^ \t]/ { if (item != "") { sub(/^[ \t]+/, ""); item = item " " $0 }; next }
/^[ \t]*$/ { flush_item(); next }
{ flush_item(); item = $0 }
END { close_entry() }
' "$news"
