#!/usr/bin/env bash
# Checks that a Windows program is hardened: ASLR with high-entropy addresses and a
# relocation table to move it with, DEP, and (from the compile commands of the build it
# came from) the stack protector, fortified functions and control-flow protection. With
# SOURCE_DATE_EPOCH set, the PE time stamp must be that time.
# Usage: scripts/check-pe-hardening.sh PROGRAM.exe BUILD_FOLDER
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
untranslated
exe=${1:?usage: check-pe-hardening.sh PROGRAM.exe BUILD_FOLDER}
build=${2:?usage: check-pe-hardening.sh PROGRAM.exe BUILD_FOLDER}
fail() {
    echo "check-pe-hardening: $exe: $*" >&2
    exit 1
}
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
characteristics=$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$headers")
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$characteristics" || fail "no $flag in DllCharacteristics"
done
x86_64-w64-mingw32-objdump -h "$exe" | grep -qw '\.reloc' ||
    fail "no relocation table: ASLR cannot move the program"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    stamp=$(sed -n 's/^Time\/Date\s*//p' <<<"$headers")
    [ "$(date -u -d "$stamp" +%s)" = "$SOURCE_DATE_EPOCH" ] ||
        fail "time stamp $stamp is not SOURCE_DATE_EPOCH ($SOURCE_DATE_EPOCH)"
fi
echo "check-pe-hardening: $(basename "$exe"): HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT .reloc"
/usr/bin/python3 "$root/packaging/check-flags.py" "$build" \
    -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fcf-protection
