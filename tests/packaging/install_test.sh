#!/usr/bin/env bash
# Installs the built tree into temporary folders and checks what a desktop expects of it; then
# builds the Debian package and checks that it holds exactly the files of a /usr install.
#   install_test.sh <build folder> <source folder>
set -euo pipefail

build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# PNG width and height, from the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", ($1*16777216)+($2*65536)+($3*256)+$4, ($5*16777216)+($6*65536)+($7*256)+$8 }'; }

# --- An install under its own prefix ----------------------------------------------------------
prefix=/opt/nimbra-install-test
DESTDIR="$work/stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$work/stage$prefix"

outside=$(find "$work/stage" \( -type f -o -type l \) ! -path "$root/*")
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

entry="$root/share/applications/com.nimbra.vanto.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx "Exec=$prefix/bin/vanto" "$entry" || fail "Exec does not name the installed program: $(grep ^Exec= "$entry")"
grep -qx "Icon=com.nimbra.vanto" "$entry" || fail "the entry names another icon"
grep -qx "StartupNotify=false" "$entry" || fail "the entry waits for a window"
[ -x "$root/bin/vanto" ] || fail "the program is not installed"

[ -s "$root/share/icons/hicolor/scalable/apps/com.nimbra.vanto.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/com.nimbra.vanto.png"
  [ -s "$png" ] || fail "no ${size}x${size} icon"
  [ "$(png_size "$png")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(png_size "$png")"
done

cmp -s "$root/etc/pam.d/com.nimbra.vanto" "$source/packaging/com.nimbra.vanto.pam" || fail "no PAM service"

# --- A folder that cannot be made: CMake's own error, nothing written ---------------------------
touch "$work/file"
if DESTDIR="$work/file/below" cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1; then
  fail "an install below a plain file succeeded"
fi
grep -q "CMake Error" "$work/log" || fail "no CMake error: $(cat "$work/log")"

# --- The package holds exactly the files of a /usr install --------------------------------------
DESTDIR="$work/usr-stage" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/usr-stage" && find . -type f | sort) >"$work/installed"
grep -qx "./etc/pam.d/com.nimbra.vanto" "$work/installed" || fail "a /usr install keeps PAM outside /etc/pam.d"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/*.deb)
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/packaged"
diff -u "$work/installed" "$work/packaged" || fail "the package and the install differ"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libqt6core6*) ;; *) fail "the package names no Qt dependency: $depends" ;; esac
case "$depends" in *xdg-utils*) ;; *) fail "the package does not bring xdg-open: $depends" ;; esac
dpkg-deb -e "$deb" "$work/control"
grep -qx "/etc/pam.d/com.nimbra.vanto" "$work/control/conffiles" || fail "the PAM service is not a conffile"

echo "install and package: ok"
