#!/usr/bin/env bash
# The layers' may-use rules, read from the project's own includes: each
# folder of the core may include only the folders its rule names (README's
# Layout table). The read-back check shares no code with the writer: of the
# ZIP container it may use only the record layouts, which are the format's.
#   layer_includes_test.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: $0 SOURCE_DIR}"

declare -A may_use=(
  [platform]="platform"
  [common]="common platform"
  [answers]="answers common platform"
  [base]="base"
  [deflate]="deflate base platform"
  [zip]="zip deflate base common platform"
  [readback]="readback base common platform zip/zip_records.h"
  [submission]="submission zip readback deflate base common platform"
)

faults=0
for folder in "${!may_use[@]}"; do
  while IFS=: read -r file line include; do
    target=${include#*\"}
    target=${target%%\"*}
    # Only the project's own headers: a folder part before the name.
    [[ $target == */* ]] || continue
    top=${target%%/*}
    [ -d "$top" ] || continue
    allowed=no
    for rule in ${may_use[$folder]}; do
      if [[ $rule == */* ]]; then
        [ "$target" = "$rule" ] && allowed=yes
      elif [ "$top" = "$rule" ]; then
        allowed=yes
      fi
    done
    if [ $allowed = no ]; then
      echo "$file:$line: $folder/ may not include $target" >&2
      faults=$((faults + 1))
    fi
  done < <(find "$folder" -name "*.h" -o -name "*.cpp" | sort | xargs -r grep -n "^#include \"" /dev/null)
done
if ((faults > 0)); then
  echo "$faults include(s) break the layers' rules" >&2
  exit 1
fi
echo "the layers' include rules hold"
