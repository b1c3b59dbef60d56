#!/usr/bin/env bash
# scripts/check-layers passes a tree whose includes run downwards and fails each wrong-way include.
set -euo pipefail
check="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

tree() { # tree NAME FILE INCLUDE...: a scratch tree with FILE including each INCLUDE
  local dir="$scratch/$1" file="$2"
  shift 2
  mkdir -p "$dir/$(dirname "$file")"
  : >"$dir/$file"
  for include in "$@"; do echo "#include \"$include\"" >>"$dir/$file"; done
  echo "$dir"
}

failures=0
expect() { # expect pass|fail DIR
  if "$check" "$2" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1 for $(find "$2" -type f -printf '%P ') but got $got"
    failures=$((failures + 1))
  fi
}

expect pass "$(tree downwards src/ui/page.cpp ui/widgets/a.h state/b.h logic/c.h foundation/d.h)"
expect pass "$(tree runner runner/main.cpp app/root_view.h services/e.h)"
expect fail "$(tree core_to_services src/foundation/a.h services/http/http_client.h)"
expect fail "$(tree logic_to_state src/logic/a.cpp state/app_scope.h)"
expect fail "$(tree services_to_quentra src/services/a.cpp quentra_client/quentra.h)"
expect fail "$(tree state_to_ui src/state/a.cpp ui/design_system/app_page.h)"
expect fail "$(tree ui_to_app src/ui/a.cpp app/routes.h)"
expect fail "$(tree app_to_runner src/app/a.cpp runner/main_window.h)"
expect fail "$(tree kit_to_widgets src/ui/design_system/a.cpp ui/widgets/kit_gallery.h)"

echo "$((9 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
