#!/usr/bin/env bash
# Builds the Debian packages from the source tree with dpkg-buildpackage and
# checks them as an administrator meets them: lintian, their files and
# control data, the programs, man pages and the systemd unit, and, as root,
# installing, upgrading, removing and purging them on this machine.
# Usage: deb_test.sh SOURCE_DIR OUT_DIR VERSION
# OUT_DIR keeps the built packages: a run on the same sources reuses them.
set -euo pipefail
source_dir=$1
out=$2
version=$3
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cleanups=()
# Ends a process group the test started: TERM, then KILL if it lingers.
stop_group() {
  kill -TERM -- "-$1" 2>/dev/null || return 0
  local i
  for ((i = 0; i < 100; i++)); do kill -0 -- "-$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null
  sleep 0.5
}
cleanup() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# --- Build, once for a given set of sources ---------------------------------
# The packages are built from a copy of the tree's files (tracked ones and
# new ones not ignored), so neither build/ nor the tree is touched.
mkdir -p "$out"
files=$(cd "$source_dir" && git ls-files -co --exclude-standard | while read -r f; do [ -e "$f" ] && echo "$f"; done)
sources_sum=$(cd "$source_dir" && sha256sum $files | sha256sum | cut -d' ' -f1)
changes=$out/brenko-terminal_${version}_amd64.changes
if [ "$(cat "$out/sources.sum" 2>/dev/null)" != "$sources_sum" ] || [ ! -f "$changes" ]; then
  rm -rf "${out:?}"/*
  mkdir "$out/src"
  (cd "$source_dir" && tar -cf - $files) | tar -xf - -C "$out/src"
  jobs=$(nproc)
  [ "$jobs" -le 6 ] || jobs=6
  (cd "$out/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -uc -us) >"$out/build.log" 2>&1 ||
    { tail -40 "$out/build.log" >&2; echo "FAIL: dpkg-buildpackage" >&2; exit 1; }
  rm -rf "$out/src"
  echo "$sources_sum" >"$out/sources.sum"
fi
deb=$out/brenko-terminal_${version}_amd64.deb
sim_deb=$out/brenko-modemsim_${version}_amd64.deb
for f in "$deb" "$sim_deb"; do
  [ -f "$f" ] || { ls "$out" >&2; echo "FAIL: no $f" >&2; exit 1; }
done

# --- lintian ------------------------------------------------------------------
# Any error or warning fails; so do the informational tags the packages once
# had (programs without full hardening, sections left in by the build).
lintian -I -E --pedantic "$changes" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
grep -E '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings (above)"
grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian" && fail "a program lacks hardening (above)"

# --- Files ----------------------------------------------------------------------
# The station's package holds the station; the simulator is a package of its own.
listing() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $1, $6 }' | sort -k2; }
diff <(listing "$deb") - <<'EOF' || fail "brenko-terminal's file list differs (above)"
-rw-r--r-- ./etc/logrotate.d/brenko-terminal
-rw-r--r-- ./lib/systemd/system/brenko-terminal.service
-rwxr-xr-x ./usr/bin/brenko-config
-rwxr-xr-x ./usr/bin/brenko-terminal
-rw-r--r-- ./usr/share/doc/brenko-terminal/changelog.gz
-rw-r--r-- ./usr/share/doc/brenko-terminal/copyright
-rw-r--r-- ./usr/share/doc/brenko-terminal/examples/ports
-rw-r--r-- ./usr/share/doc/brenko-terminal/examples/stations.conf
-rw-r--r-- ./usr/share/man/man1/brenko-config.1.gz
-rw-r--r-- ./usr/share/man/man5/brenko-ports.5.gz
-rw-r--r-- ./usr/share/man/man5/stations.opt.5.gz
-rw-r--r-- ./usr/share/man/man8/brenko-terminal.8.gz
EOF
diff <(listing "$sim_deb") - <<'EOF' || fail "brenko-modemsim's file list differs (above)"
-rwxr-xr-x ./usr/bin/modemsim
-rw-r--r-- ./usr/share/doc/brenko-modemsim/changelog.gz
-rw-r--r-- ./usr/share/doc/brenko-modemsim/copyright
-rw-r--r-- ./usr/share/man/man1/modemsim.1.gz
EOF
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . && fail "files not owned by root"

# --- Control data -----------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the build's is $version"
[ "$(dpkg-deb -f "$sim_deb" Version)" = "$version" ] || fail "brenko-modemsim's Version differs"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^@]+\ \<[a-z.-]+@[a-z-]+\.[a-z.]+\>$ && "$(field Maintainer)" != *localhost* ]] ||
  fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
for dep in adduser libc6 libstdc++6 libsystemd0 zlib1g libgcrypt20; do
  [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/logrotate.d/brenko-terminal ] ||
  fail "conffiles: $(cat "$work/control/conffiles")"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "$script missing or not executable"
  sh -n "$work/control/$script" || fail "$script: syntax"
  # The service is started, stopped and forgotten by dh_installsystemd's
  # snippets (deb-systemd-invoke, which honours policy-rc.d), never directly.
  grep -n 'systemctl' "$work/control/$script" | grep -v 'systemctl --system daemon-reload' &&
    fail "$script calls systemctl itself (above)"
done

# --- The unpacked programs, pages and unit ----------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$sim_deb" "$root"
for program in brenko-terminal brenko-config modemsim; do
  out_text=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$out_text" = "$program $version" ] || fail "$program --version: $out_text"
done
# Fortified calls and immediate binding in every program (lintian's own
# check above passes a program that calls nothing fortifiable).
for program in brenko-terminal brenko-config modemsim; do
  dynamic=$(readelf -d "$root/usr/bin/$program")
  grep -q 'FLAGS.*NOW' <<<"$dynamic" || fail "$program is not bound now"
  symbols=$(readelf --dyn-syms -W "$root/usr/bin/$program")
  grep -q '__[a-z]*_chk@' <<<"$symbols" || fail "$program calls no fortified function"
done

# Man pages: no warnings from groff or man; each where its section says.
for gz in "$root"/usr/share/man/man*/*.gz; do
  page=$(basename "$gz" .gz)
  warnings=$( { groff -man -ww -z <(gzip -dc "$gz"); LC_ALL=C.UTF-8 man --warnings -l "$gz" >/dev/null; } 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  th_section=$(gzip -dc "$gz" | sed -n 's/^\.TH [^ ]* \([0-9]\) .*/\1/p')
  [ "$gz" = "$root/usr/share/man/man$th_section/$page.gz" ] || fail "$page says section $th_section"
done
sections=$(gzip -dc "$root/usr/share/man/man8/brenko-terminal.8.gz" | sed -n 's/^\.SH //p')
for section in NAME SYNOPSIS OPTIONS FILES SIGNALS "EXIT STATUS" "READING TERM.LOG" SERVICE; do
  grep -qx "$section" <<<"$sections" || fail "brenko-terminal.8 has no section $section"
done

# The unit: what the service must be, and nothing that shuts out the modem
# (a device list, or ProtectClock, which implies one).
unit=$root/lib/systemd/system/brenko-terminal.service
for line in Type=notify "ExecStart=/usr/bin/brenko-terminal --dir /var/lib/brenko-terminal" User=brenko \
  Restart=on-failure ProtectSystem=strict ReadWritePaths=/var/lib/brenko-terminal NoNewPrivileges=yes \
  PrivateTmp=yes UMask=0027 'ExecReload=kill -HUP $MAINPID'; do
  grep -qx "$line" "$unit" || fail "unit lacks $line"
done
grep -E '^(PrivateDevices|DeviceAllow|DevicePolicy|ProtectClock)=' "$unit" && fail "unit restricts devices"

# systemd-analyze verify inside the unpacked root, so that ExecStart is
# looked up there; the targets the unit is ordered against and the kill
# that ExecReload runs come from the host, as any system has them. Verify
# warns without failing, so any output is a failure. The example drop-in
# is checked with it.
for target in sysinit basic multi-user shutdown; do
  cp "/lib/systemd/system/$target.target" "$root/lib/systemd/system/"
done
cp "$(type -P kill)" "$root/usr/bin/"
mkdir -p "$root/etc/systemd/system/brenko-terminal.service.d"
cp "$root/usr/share/doc/brenko-terminal/examples/stations.conf" "$root/etc/systemd/system/brenko-terminal.service.d/"
verify=$(SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no --root="$root" \
  /lib/systemd/system/brenko-terminal.service 2>&1) || fail "systemd-analyze verify failed"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"

# --- Installed on this machine ---------------------------------------------------
# Only as root, and only where neither package nor its user is there yet, so
# that the test leaves the machine as it found it. One run at a time.
installed() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^.[ic]'; }
reason=""
if [ "$(id -u)" -ne 0 ]; then
  reason="not root"
elif installed brenko-terminal || installed brenko-modemsim || getent passwd brenko >/dev/null ||
  [ -e /var/lib/brenko-terminal ]; then
  reason="brenko-terminal, its user or its directory is already on this machine"
fi
if [ -n "$reason" ]; then
  echo "SKIPPED: installing on this machine ($reason)"
else
  exec {lock}>/var/lock/brenko-terminal-deb-test.lock
  flock "$lock"
  cleanups+=("dpkg -P brenko-terminal brenko-modemsim >/dev/null 2>&1"
    "userdel brenko 2>/dev/null; groupdel brenko 2>/dev/null; rm -rf /var/lib/brenko-terminal")
  dir=/var/lib/brenko-terminal
  logrotate_conf=/etc/logrotate.d/brenko-terminal
  as_brenko() { setpriv --reuid=brenko --regid=brenko --init-groups env HOME=$dir "$@"; }

  dpkg -i "$deb" "$sim_deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
  [ "$(getent passwd brenko | cut -d: -f6)" = "$dir" ] || fail "no user brenko with home $dir"
  [ "$(id -u brenko)" -lt 1000 ] || fail "brenko is not a system user"
  id -nG brenko | grep -qw dialout || fail "brenko is not in dialout"
  [ "$(stat -c '%U:%G %a' "$dir")" = "brenko:brenko 750" ] || fail "$dir: $(stat -c '%U:%G %a' "$dir")"
  [ -f "$logrotate_conf" ] || fail "no $logrotate_conf"
  logrotate -d "$logrotate_conf" >"$work/logrotate.log" 2>&1 || { cat "$work/logrotate.log" >&2; fail "logrotate refuses $logrotate_conf"; }
  grep -qi 'error' "$work/logrotate.log" && { cat "$work/logrotate.log" >&2; fail "logrotate: errors in $logrotate_conf"; }
  [ ! -e /etc/systemd/system/multi-user.target.wants/brenko-terminal.service ] || fail "the service was enabled"
  [ -x /usr/bin/modemsim ] || fail "brenko-modemsim installed no /usr/bin/modemsim"

  # The man page's set-up, as an administrator types it: the service's
  # station, then a trial with the modem simulator and a second station run
  # by hand, both as the service's user. Its commands are the page's
  # examples between the marks, as installed; the check and the start that
  # follow them there are the test's own (the machine runs no systemd).
  for d in /srv/exchange /tmp/brenko-far; do
    [ -e "$d" ] || cleanups+=("rm -rf $d")
  done
  zcat /usr/share/man/man8/brenko-terminal.8.gz | awk '
    /^\.nf/ { code = 1 }
    /^\.fi/ { code = 0 }
    /^\.\\" (service|trial)-example-begin/ { on = 1 }
    /^\.\\" (service|trial)-example-end/ { on = 0 }
    on && code && !/^\./' | sed 's/\\-/-/g; s/\\e/\\/g' >"$work/example.sh"
  grep -q '^cfgfar station add' "$work/example.sh" || { cat "$work/example.sh" >&2; fail "no example found in the page"; }
  setsid sh -e "$work/example.sh" <<<"a-key-for-the-test" >"$work/example.log" 2>&1 &
  example=$!
  cleanups+=("stop_group $example")
  wait "$example" || { cat "$work/example.log" >&2; fail "the man page's example failed"; }
  wait_for() { local i; for ((i = 0; i < $1 * 10; i++)); do "${@:2}" && return 0; sleep 0.1; done; return 1; }
  wait_for 30 test -e /tmp/brenko-far/modem || fail "the example's modemsim made no modem"
  cfg() { runuser -u brenko -- env HOME=$dir brenko-config --dir $dir "$@"; }
  cfg check >"$work/check.log" 2>&1 || { cat "$work/check.log" >&2; fail "check finds fault with the service's station"; }
  # The far station only answers, which check shows and accepts.
  runuser -u brenko -- env HOME=/tmp/brenko-far brenko-config --dir /tmp/brenko-far check >"$work/check.log" 2>&1 ||
    { cat "$work/check.log" >&2; fail "check finds fault with the far station"; }
  { grep -q 'the station only answers' "$work/check.log" && ! grep -q 'warning:' "$work/check.log"; } ||
    { cat "$work/check.log" >&2; fail "check does not show the far station as answer only, without warnings"; }
  [ "$(stat -c '%U %a' "$dir/config.bin" 2>/dev/null)" = "brenko 600" ] ||
    fail "config.bin: $(stat -c '%U %a' "$dir/config.bin" 2>&1)"
  # The two stations exchange a file, each run as the service's user.
  setsid runuser -u brenko -- env HOME=$dir brenko-terminal --dir $dir >"$work/service.log" 2>&1 &
  cleanups+=("stop_group $!")
  setsid runuser -u brenko -- brenko-terminal --dir /tmp/brenko-far >"$work/far.log" 2>&1 &
  cleanups+=("stop_group $!")
  echo "from the office" >/srv/exchange/branch-1/out/hello.txt
  echo "from the branch" >/tmp/brenko-far/out/back.txt
  wait_for 180 test -f /tmp/brenko-far/in/hello.txt -a -f /srv/exchange/branch-1/in/back.txt ||
    { tail -n 30 "$work/service.log" "$work/far.log" >&2; fail "the trial's files did not arrive"; }
  [ "$(cat /tmp/brenko-far/in/hello.txt 2>/dev/null)" = "from the office" ] || fail "hello.txt arrived changed"
  [ "$(cat /srv/exchange/branch-1/in/back.txt 2>/dev/null)" = "from the branch" ] || fail "back.txt arrived changed"
  [ -d /srv/exchange/branch-1/in/.brenko-partial ] || fail "no .brenko-partial/ in the inbox, as the man page says"
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do
    [[ "${cleanups[i]}" != stop_group* ]] || eval "${cleanups[i]}"
  done
  echo "# kept by the administrator" >>"$logrotate_conf"

  # An upgrade: the same files under the next version.
  next=$work/next
  dpkg-deb -R "$deb" "$next"
  sed -i "s/^Version: .*/Version: $version+1/" "$next/DEBIAN/control"
  dpkg-deb -b "$next" "$work/next.deb" >/dev/null
  dpkg -i "$work/next.deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "upgrade failed"; }
  [ "$(dpkg-query -W -f='${Version}' brenko-terminal)" = "$version+1" ] || fail "not upgraded"
  grep -q 'kept by the administrator' "$logrotate_conf" || fail "the upgrade replaced the changed conffile"
  [ -f "$dir/config.bin" ] || fail "the upgrade lost config.bin"

  # Removing keeps the conffile and the station; purging removes the
  # conffile and keeps the station's directory and user (postrm says why).
  dpkg -r brenko-terminal brenko-modemsim >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r failed"; }
  for f in /usr/bin/brenko-terminal /usr/bin/brenko-config /usr/bin/modemsim /lib/systemd/system/brenko-terminal.service; do
    [ ! -e "$f" ] || fail "$f left after dpkg -r"
  done
  [ -f "$logrotate_conf" ] || fail "dpkg -r removed the conffile"
  [ -f "$dir/config.bin" ] || fail "dpkg -r removed config.bin"
  dpkg -P brenko-terminal brenko-modemsim >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -P failed"; }
  [ ! -e "$logrotate_conf" ] || fail "dpkg -P left $logrotate_conf"
  installed brenko-terminal && fail "brenko-terminal still known to dpkg after purge"
  [ -f "$dir/config.bin" ] || fail "dpkg -P removed the station's directory"
  getent passwd brenko >/dev/null || fail "dpkg -P removed the user brenko"
  [ ! -e /var/lib/systemd/deb-systemd-helper-enabled/brenko-terminal.service.dsh-also ] ||
    fail "dpkg -P left the service's state"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "brenko-terminal_${version}_amd64.deb, brenko-modemsim_${version}_amd64.deb: all checks passed"
