#!/usr/bin/env bash
# Fails where a tracked C++ file drifts from .clang-format. Usage:
# format.sh SOURCE_DIR. Debian 12's clang-format 14 is the tree's: another
# version formats some constructs otherwise, so it is not asked (77).
set -euo pipefail
cd "$1"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ] || ! command -v git >/dev/null; then
  echo "no clang-format or no git: not checked"
  exit 77
fi
if ! "$format" --version | grep -q 'version 14\.'; then
  echo "$("$format" --version) is not clang-format 14: not checked"
  exit 77
fi
if ! git ls-files --error-unmatch .clang-format >/dev/null 2>&1; then
  echo "no git checkout to read the tracked files of: not checked"
  exit 77
fi
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run -Werror; then
  echo "the files above drift from .clang-format: $format -i FILE formats one"
  exit 1
fi
