#!/usr/bin/env bash
# The normal build: core, widget, end-to-end, accessibility and fault tests.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j2
