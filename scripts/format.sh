#!/usr/bin/env bash
# Formats C and C++ sources with the tree's .clang-format.
#   scripts/format.sh            format the files changed against main (committed or not)
#   scripts/format.sh --all      format every tracked source
#   scripts/format.sh --check    change nothing; fail and list the tracked sources that are not formatted
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

sources() { grep -E '\.(c|cpp|h)$' || true; }
case "${1:-}" in
  --check)
    # clang-format names each unformatted file in its warnings; collect the names.
    bad=$(git ls-files | sources | xargs -r -P "$(nproc)" -n 16 clang-format --dry-run -Werror 2>&1 |
      sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u || true)
    if [ -n "$bad" ]; then
      printf 'format: not formatted (run scripts/format.sh):\n' >&2
      printf '  %s\n' $bad >&2
      exit 1
    fi ;;
  --all) git ls-files | sources | xargs -r clang-format -i ;;
  "")
    base=$(git merge-base HEAD main 2>/dev/null || echo HEAD)
    { git diff --name-only --diff-filter=d "$base"; git ls-files --others --exclude-standard; } | sort -u | sources |
      xargs -r clang-format -i ;;
  *) echo "usage: scripts/format.sh [--all|--check]" >&2; exit 2 ;;
esac
