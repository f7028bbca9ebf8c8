#!/usr/bin/env bash
# Checks that a Linux program is hardened as Debian builds its packages with
# hardening=+all: hardening-check on the program, and the compile commands of the build
# it came from.
#
#   packaging/check-hardening.sh PROGRAM BUILD_FOLDER
#
# hardening-check reads two features from the program alone and cannot see them here:
# - fortified functions: it counts calls of the checking variants (__memcpy_chk, ...);
#   GCC uses them only where a bound is not known when compiling, and this program has
#   no such call, so it reports "only unprotected functions found";
# - control-flow protection: it looks for the IBT/SHSTK marking, which the linker keeps
#   only when every object is marked, and Debian 12's glibc start files (crt1.o) are not.
# For those two, and for the stack clash protection it reports as "unknown", every
# compile command of the build must carry the flag instead.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# hardening-check reads readelf's output.
untranslated
program=${1:?usage: check-hardening.sh PROGRAM BUILD_FOLDER}
build=${2:?usage: check-hardening.sh PROGRAM BUILD_FOLDER}

report=$(hardening-check --nofortify --nocfprotection "$program") || {
    echo "$report"
    echo "check-hardening: $program lacks a hardening feature" >&2
    exit 1
}
echo "$report"
flags=(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
grep -q "Fortify Source functions: yes" <<<"$report" || flags+=(-D_FORTIFY_SOURCE=2)
/usr/bin/python3 "$(dirname "$0")/check-flags.py" "$build" "${flags[@]}"
