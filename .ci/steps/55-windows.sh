#!/usr/bin/env bash
# The Windows program: cross-built with mingw-w64 and linked statically, then
# the end-to-end suite (a Linux build of e2e_tests) runs it under wine, with
# the cases that cannot hold on Windows skipped. The toolchain and wine need
# about 3 GB of disk; with less free, the step says so and skips.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

need_kb=$((3 * 1024 * 1024))
free_kb=$(df -Pk / "${TMPDIR:-/tmp}" . | awk 'NR > 1 { print $4 }' | sort -n | head -1)
if [ "$free_kb" -lt "$need_kb" ]; then
  echo "SKIPPED: the Windows build and its tests under wine need about 3 GB of free disk;" \
    "only $((free_kb / 1024)) MB are free."
  exit 0
fi

ensure_packages g++-mingw-w64-x86-64 wine wine64 binutils-mingw-w64-x86-64

work=$(mktemp -d "${TMPDIR:-/tmp}/prsloom-windows.XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY=
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

cmake --workflow --preset windows >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
exe=$PWD/build/windows/prsloom.exe
ls build/windows/prsloom-*-windows-x86_64.zip >/dev/null

# Linked statically: the program needs no DLL beyond those of Windows itself.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z')
for dll in $dlls; do
  case $dll in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
    *) echo "prsloom.exe needs $dll; it should be linked statically"; exit 1 ;;
  esac
done

# The Linux test program, from the build of CI's test run (up to date, so this
# builds nothing there); it takes the program to run as its first argument.
e2e=build/default/tests/e2e_tests
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build build/default --target e2e_tests >"$work/e2e-build.log" 2>&1 ||
  { cat "$work/e2e-build.log"; exit 1; }

# A prefix made once, and a wineserver that lives until the end, so that no
# run of the suite sets them up (which writes to standard error and leaves
# helpers holding the run's output open).
mkdir "$WINEPREFIX"
wineserver -p
wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
(cd "$work" && wine "$exe" /c1 /l >/dev/null 2>&1) || true

# The program as the suite starts it: through the emulator that the tool-chain
# file found for CMAKE_CROSSCOMPILING_EMULATOR.
wine=$(sed -n 's/^PRSLOOM_WINE:FILEPATH=//p' build/windows/CMakeCache.txt)
[ -x "$wine" ] || { echo "the Windows build found no wine"; exit 1; }
program=$work/prsloom-under-wine
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$exe" >"$program"
chmod +x "$program"

# The suites that run the program on inputs: the case folders (those marked
# skip-on-windows say why they are skipped), the example, the generated runs
# and the hostile inputs. Left out: the failures of the system that the suite
# makes with POSIX means (file-size and open-file limits, closed and broken
# pipes, a fault-injecting Linux build), and the tests that give the child an
# address-space or stack limit, which wine itself, reserving the Windows
# address space as it starts, cannot start under; and a name of more than 260
# characters, which Windows does not open.
suites=Case.*:Example.*:E2eRun.*:Hostile.*:Determinism.*
skipped=(
  E2eRun.IncludeNameTakesAtMost1000Characters
  E2eRun.RunningOutOfMemoryEndsLikeASystemFailure
  Hostile.LongVariableChainNeedsNoDeepStack Hostile.HugeLinesAndPages
  Hostile.CompressionOfBlanksWithoutEnd Hostile.MegabyteNames
  Hostile.AMillionVariablesEachReferencedOnce Hostile.AListOfAHundredThousandEmptyLines
  Hostile.EveryByteValueIsData Hostile.TwentyFiveDoublingsSucceed Hostile.FortyDoublingsStopWhereThePageCannotBeWritten
)
filter="$suites-$(IFS=:; echo "${skipped[*]}")"
echo "prsloom.exe under wine: $suites, less ${#skipped[@]} tests that cannot run under wine"
PRSLOOM_E2E_WINDOWS=1 timeout 240 "$e2e" --gtest_filter="$filter" --gtest_brief=1 "$program"
