#!/usr/bin/env bash
# Fails, naming each file, when a C++ file of the repository differs from what clang-format makes of
# it with the repository's .clang-format; `tools/check_format.sh --fix` formats them in place. The
# generated programs are the code generator's output and keep its layout.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
git ls-files -z -- '*.h' '*.cpp' ':!:generated/**' | xargs -0 clang-format --style=file "${mode[@]}"
