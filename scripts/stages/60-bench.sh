#!/usr/bin/env bash
# The benchmarks with tiny counts, so that they keep building and running. Fails only when
# a program fails to build or run; no figure is judged.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
bash "$root/scripts/bench.sh" --smoke
