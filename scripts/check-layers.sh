#!/usr/bin/env bash
# Checks the layers' includes: the engine (power/, distributions/, executor/) includes
# nothing outside the engine; the shared rendering (render/, plot/) includes
# the engine and itself only; a front end (dialogue/, cli/, python/, web/)
# includes the engine, the shared rendering and itself, never another front
# end. Only the entry point (app/) includes several front ends. Fails with one
# line per include that crosses a boundary.
set -euo pipefail
cd "$(dirname "$0")/.."

engine=(power distributions executor)
rendering=(render plot)
front_ends=(dialogue cli python web)

# The folders a file in `folder` may include from.
allowed() {
  local folder=$1
  case " ${engine[*]} " in *" $folder "*) echo "${engine[*]}"; return ;; esac
  case " ${rendering[*]} " in *" $folder "*) echo "${engine[*]} $folder"; return ;; esac
  echo "${engine[*]} ${rendering[*]} $folder"
}

failures=0
for folder in "${engine[@]}" "${rendering[@]}" "${front_ends[@]}"; do
  [ -d "$folder" ] || continue
  permitted=" $(allowed "$folder") "
  while IFS=: read -r file line text; do
    included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    top=${included%%/*}
    [ "$top" = "$included" ] && top=$folder  # a file beside it
    case "$permitted" in *" $top "*) continue ;; esac
    echo "check-layers: $file:$line includes \"$included\": $folder/ may include only from $(allowed "$folder" | sed 's/ /\/, /g')/"
    failures=$((failures + 1))
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.cc' || true)
done
if ((failures)); then
  echo "check-layers: $failures include(s) cross a layer's boundary"
  exit 1
fi
echo "check-layers: every include stays within its layer"
