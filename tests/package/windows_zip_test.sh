#!/usr/bin/env bash
# Builds the Windows zip from a windows build tree and checks what it holds:
# the program, the configuration tool, the skin and a README that Notepad
# shows in Russian and English.
# Usage: windows_zip_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
top=brenko-terminal-$version-windows-x64
zip=$work/out/$top.zip
[ -f "$zip" ] || { ls -R "$work/out" >&2; echo "FAIL: no $zip" >&2; exit 1; }

listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/brenko-config.exe" "$top/face.bmp" "$top/terminal.exe" | sort)
[ "$listed" = "$expected" ] || fail "the zip holds:"$'\n'"$listed"

unzip -q "$zip" -d "$work/unpacked"
dir=$work/unpacked/$top
for exe in terminal.exe brenko-config.exe; do
  [ "$(head -c 2 "$dir/$exe")" = MZ ] || fail "$exe is not a Windows program"
done
cmp -s "$dir/face.bmp" "$build/face.bmp" || fail "face.bmp is not the skin"

readme=$dir/README.txt
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no UTF-8 byte order mark"
lines=$(wc -l <"$readme")
[ "$(grep -c $'\r$' "$readme")" -eq "$lines" ] || fail "README.txt has lines without CRLF"
iconv -f utf-8 -t utf-16 "$readme" >/dev/null || fail "README.txt is not UTF-8"
grep -q "^Версия $version"$'\r' "$readme" || fail "README.txt has no Russian part with the version"
grep -q "^Version $version"$'\r' "$readme" || fail "README.txt has no English part with the version"
grep -q '^Uninstalling\.' "$readme" || fail "README.txt does not tell how to uninstall"
grep -q '^Удаление\.' "$readme" || fail "README.txt does not tell how to uninstall, in Russian"
cmp -s <(tr -d '\r' <"$dir/LICENSE.txt") "$(dirname "$0")/../../LICENSE" || fail "LICENSE.txt is not the licence"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "$top.zip: all checks passed"
