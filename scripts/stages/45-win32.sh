#!/usr/bin/env bash
# The native Windows program: tarnwick.exe cross-built with MinGW-w64 (its resource script
# compiled by windres), its package checks (only system DLLs, the version record and the
# manifest with the project's version, the link map against the third-party notices), its
# portable zip, and its tests under Wine: the unit tests, then the end-to-end tests on the
# exe taken from the zip, in Xvfb with openbox, driven by keyboard and mouse.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
untranslated
"$root/scripts/deps.sh" windows winres e2e win32
build="$root/build-win32"

# The program as it is released: the win32 thread model (cmake/mingw-w64-x86_64.cmake).
# Built with its tools' messages in French, as a contributor's may be: the link map is
# read when the program is linked, and must be written in English all the same.
configure_win32_program "$root" "$build/app" "${cached[@]}"
LANGUAGE=fr_FR:fr cmake --build "$build/app" -j2 --target tarnwick tarnwick_notices
exe="$build/app/app/win32/tarnwick.exe"
# Windows writes versions with four numbers.
version=$(tarnwick_version).0

# The unit tests and the inspector, with GoogleTest (shared with the windows stage in
# build-mingw/), which needs the posix thread model.
configure_mingw_tests "$build/tests" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build/tests" -j2 --target inspect appshell_tests win32_tests

echo "--- the link map against the third-party notices"
# The build has checked it (tarnwick_notices); here each component left out must fail it.
(cd "$root/tests/packaging" && TARNWICK_LINK_MAP="$build/app/app/win32/tarnwick.map" \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m unittest -v test_thirdparty)

echo "--- package checks of tarnwick.exe"
objdump=x86_64-w64-mingw32-objdump
headers=$("$objdump" -p "$exe")
grep -q "^Magic.*(PE32+)" <<<"$headers" || { echo "not a 64-bit program" >&2; exit 1; }
grep -q "^Subsystem.*(Windows GUI)" <<<"$headers" || { echo "not a GUI program" >&2; exit 1; }
# Only the system's known DLLs, which Windows always takes from its own folder, and comctl32,
# bound through the manifest: no Qt, no MinGW run-time DLLs, nothing a DLL planted beside the
# program could stand in for (the rest is loaded from the system folder at run time).
system_dlls="advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll"
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u)
echo "imports: $(tr '\n' ' ' <<<"$imports")"
[ -n "$imports" ] || { echo "objdump names no imported DLL" >&2; exit 1; }
for dll in $imports; do
    [[ " $system_dlls " == *" $dll "* ]] || { echo "imports $dll, which Windows does not ship" >&2; exit 1; }
done
# The Unicode entry point: the run-time's start-up reads the command line as UTF-16.
grep -qw __wgetmainargs <<<"$headers" || { echo "not a Unicode program" >&2; exit 1; }
# The version record: file and product version, the project's, and no other entry.
wide=$(strings -el "$exe")
[ "$(grep -cx "$version" <<<"$wide")" -eq 2 ] || { echo "version record lacks $version" >&2; exit 1; }
for entry in CompanyName FileDescription InternalName LegalCopyright OriginalFilename ProductName Comments; do
    if grep -qx "$entry" <<<"$wide"; then echo "version record has $entry" >&2; exit 1; fi
done
# The manifest: the program's identity and version, no elevation, common controls 6,
# per-monitor (v2) display awareness, Windows 10 and 11.
narrow=$(strings "$exe")
for want in "assemblyIdentity type=\"win32\" name=\"Tarnwick.Tarnwick\" version=\"$version\"" 'level="asInvoker"' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
    '>PerMonitorV2, PerMonitor<' '>true/pm<' '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
    grep -qF "$want" <<<"$narrow" || { echo "manifest lacks $want" >&2; exit 1; }
done
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
    echo "tarnwick.exe is not stripped" >&2
    exit 1
fi
echo "tarnwick.exe: version $version, $(stat -c %s "$exe") bytes"
bash "$root/scripts/check-pe-hardening.sh" "$exe" "$build/app"

echo "--- portable zip"
rm -f "$build"/app/tarnwick-*.zip
(cd "$build/app" && cpack -G ZIP >/dev/null)
zip=$(echo "$build"/app/tarnwick-*-win64.zip)
[ -f "$zip" ] || { echo "no zip" >&2; exit 1; }
unpacked="$build/unpacked"
rm -rf "$unpacked"
/usr/bin/python3 - "$zip" "$unpacked" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    names = sorted(n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/"))
    print("zip:", " ".join(names))
    wanted = {"tarnwick.exe", "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"}
    assert set(names) == wanted, f"the zip holds {names}, not {sorted(wanted)}"
    for name in z.namelist():
        if name.endswith(".txt"):
            text = z.read(name)
            assert text.count(b"\n") == text.count(b"\r\n") > 0, f"{name} is not CRLF text"
    z.extractall(sys.argv[2])
PY
cmp "$exe" "$unpacked"/tarnwick-*/tarnwick.exe

echo "--- unit tests under Wine"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-win32.XXXXXX")
cleanup() {
    WINEPREFIX="$scratch/prefix" "$wineserver" -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
# The Windows program's tests build real windows, so Wine needs a display: the server,
# started here, takes its driver from the private one (tests/harness/display.py).
unit_tests() {
    bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX" --serve
    for test in tests/appshell/appshell_tests.exe tests/win32/win32_tests.exe; do
        "$root/scripts/wine-run.sh" "$build/tests/$test" --gtest_brief=1
    done
    "$wineserver" -k || true # while its display is still there
}
(
    wine_env "$scratch/prefix"
    export root build wineserver
    export -f unit_tests
    PYTHONPATH="$root/tests" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m harness.display -- \
        bash -euo pipefail -c unit_tests
)

echo "--- end-to-end tests under Wine"
cd "$root/tests/win32"
TARNWICK_EXE=$(echo "$unpacked"/tarnwick-*/tarnwick.exe) \
    TARNWICK_INSPECT="$build/tests/tests/win32/inspect.exe" \
    TARNWICK_E2E_ARTIFACTS="$build/artifacts" PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 -m unittest -v test_wine_window test_wine_generate test_wine_save test_wine_shutdown
