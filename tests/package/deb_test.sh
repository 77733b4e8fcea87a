#!/usr/bin/env bash
# Builds the Debian package from a linux build tree and checks it as an
# administrator would meet it: its files and control data, the layout it
# unpacks into, its man pages and its systemd unit.
# Usage: deb_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$work/out/brenko-terminal_${version}_amd64.deb
[ -f "$deb" ] || { ls -R "$work/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }

# The file list, owners and modes.
dpkg-deb -c "$deb" >"$work/list"
expected_files=(
  "-rwxr-xr-x ./usr/bin/brenko-config"
  "-rwxr-xr-x ./usr/bin/brenko-terminal"
  "-rwxr-xr-x ./usr/bin/modemsim"
  "-rw-r--r-- ./usr/lib/systemd/system/brenko-terminal.service"
  "-rw-r--r-- ./usr/share/doc/brenko-terminal/examples/brenko-terminal.logrotate"
  "-rw-r--r-- ./usr/share/doc/brenko-terminal/examples/ports"
  "-rw-r--r-- ./usr/share/doc/brenko-terminal/examples/stations.conf"
  "-rw-r--r-- ./usr/share/man/man1/brenko-config.1.gz"
  "-rw-r--r-- ./usr/share/man/man1/brenko-terminal.1.gz"
  "-rw-r--r-- ./usr/share/man/man1/modemsim.1.gz"
)
actual_files=$(awk '$1 !~ /^d/ { print $1, $6 }' "$work/list" | sort -k2)
diff <(printf '%s\n' "${expected_files[@]}" | sort -k2) <(echo "$actual_files") || fail "file list differs (above)"
awk '$2 != "root/root" { print }' "$work/list" | grep . && fail "files not owned by root"

# Control data.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brenko-terminal ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for dep in adduser libc6 libstdc++6 libsystemd0 zlib1g; do
  [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "$script missing or not executable"
  sh -n "$work/control/$script" || fail "$script: syntax"
done

# postinst on a fresh system, its commands played by stubs: it creates the
# user brenko and puts it in the group dialout.
mkdir "$work/stubs"
for command in getent adduser install systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n[ %s != getent ] || exit 2\n' \
    "$command" "$work/calls" "$command" >"$work/stubs/$command"
  chmod +x "$work/stubs/$command"
done
PATH="$work/stubs:$PATH" sh "$work/control/postinst" configure "" || fail "postinst configure failed"
grep -q '^adduser .*--system .*--home /var/lib/brenko-terminal .* brenko$' "$work/calls" ||
  fail "postinst made no system user: $(cat "$work/calls")"
grep -q '^adduser .*brenko dialout$' "$work/calls" || fail "brenko not added to dialout: $(cat "$work/calls")"

# The unpacked layout: the programs run and know their version.
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in brenko-terminal brenko-config modemsim; do
  out=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version: $out"
done

# Man pages: no warnings from groff or man, and the sections users look for.
for page in brenko-terminal brenko-config modemsim; do
  gz=$root/usr/share/man/man1/$page.1.gz
  warnings=$( { groff -man -ww -z <(gzip -dc "$gz"); LC_ALL=C.UTF-8 man --warnings -l "$gz" >/dev/null; } 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done
sections=$(gzip -dc "$root/usr/share/man/man1/brenko-terminal.1.gz" | sed -n 's/^\.SH //p')
for section in NAME SYNOPSIS OPTIONS FILES SIGNALS "EXIT STATUS" "READING TERM.LOG" SERVICE; do
  grep -qx "$section" <<<"$sections" || fail "brenko-terminal.1 has no section $section"
done

# The unit: what the service must be, and nothing that shuts out the modem
# (a device list, or ProtectClock, which implies one).
unit=$root/usr/lib/systemd/system/brenko-terminal.service
for line in Type=notify "ExecStart=/usr/bin/brenko-terminal --dir /var/lib/brenko-terminal" User=brenko \
  Restart=on-failure ProtectSystem=strict ReadWritePaths=/var/lib/brenko-terminal NoNewPrivileges=yes \
  PrivateTmp=yes 'ExecReload=kill -HUP $MAINPID'; do
  grep -qx "$line" "$unit" || fail "unit lacks $line"
done
grep -E '^(PrivateDevices|DeviceAllow|DevicePolicy|ProtectClock)=' "$unit" && fail "unit restricts devices"

# systemd-analyze verify inside the unpacked root, so that ExecStart is
# looked up there; the targets the unit is ordered against and the kill
# that ExecReload runs come from the host, as any system has them. Verify
# warns without failing, so any output is a failure. The example drop-in
# is checked with it.
for target in sysinit basic multi-user shutdown; do
  cp "/lib/systemd/system/$target.target" "$root/usr/lib/systemd/system/"
done
cp "$(type -P kill)" "$root/usr/bin/"
mkdir -p "$root/etc/systemd/system/brenko-terminal.service.d"
cp "$root/usr/share/doc/brenko-terminal/examples/stations.conf" "$root/etc/systemd/system/brenko-terminal.service.d/"
verify=$(SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no --root="$root" \
  /usr/lib/systemd/system/brenko-terminal.service 2>&1) || fail "systemd-analyze verify failed"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "brenko-terminal_${version}_amd64.deb: all checks passed"
