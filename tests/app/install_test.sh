#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop expects.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install_test: $*" >&2; exit 1; }
[ -x "$prefix/bin/hoverpulse" ] || fail "no bin/hoverpulse"
module="$(find "$prefix" -name hoverpulse-wayland.so)"
[ -n "$module" ] || fail "no Wayland module"
module_dir="$(dirname "${module#"$prefix"/}")"
[[ "$module_dir" == lib*/hoverpulse ]] || fail "the Wayland module is in $module_dir"
desktop="$prefix/share/applications/hoverpulse.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=hoverpulse' "$desktop" || fail "the desktop entry does not start hoverpulse"
icon="$prefix/share/icons/hicolor/32x32/apps/hoverpulse.xpm"
[ -f "$icon" ] || fail "no icon in the hicolor theme"
grep -q '"32 32 [0-9]* 1"' "$icon" || fail "the icon is not a 32 by 32 image"
echo "install_test: ok"
