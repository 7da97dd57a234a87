#!/usr/bin/env bash
# Builds the Debian package as a user would, checks what it declares and
# holds, unpacks it into a scratch root and starts the program from there.
#   package_test.sh SOURCE_DIR VERSION LAUNCH_CHECK
set -euo pipefail
source_dir="$1"
version="$2"
launch_check="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "package_test: $*" >&2
  failures=$((failures + 1))
}
stop() {
  echo "package_test: $*" >&2
  exit 1
}

"$source_dir/scripts/package" --out "$work/out" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; stop "scripts/package failed"; }
arch="$(dpkg --print-architecture)"
deb="$work/out/hoverpulse_${version}_${arch}.deb"
[ -f "$deb" ] || stop "no $(basename "$deb"); the folder holds: $(ls "$work/out")"

# --- control fields
field() { dpkg-deb --field "$deb" "$1"; }
# One package name a line, versions and alternatives' bars dropped.
names() { tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g; /^$/d'; }
[ "$(field Package)" = hoverpulse ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 1 ] || fail "the Description has no long text"
depends="$(field Depends | names)"
recommends="$(field Recommends | names)"
# X11's libraries, then Wayland's with those the program paints through there.
for package in libx11-6 libxrender1 libxft2 libxfixes3 libfontconfig1 \
  libwayland-client0 libxkbcommon0 libdecor-0-0 libpixman-1-0 libfreetype6; do
  grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done
for package in fonts-wine libdecor-0-plugin-1-cairo; do
  grep -qx "$package" <<<"$recommends" || fail "Recommends lacks $package: $(field Recommends)"
done

# --- file list: exactly these files, nothing stray
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
expected="$(sort <<LIST
./usr/bin/hoverpulse
./usr/lib/$multiarch/hoverpulse/hoverpulse-wayland.so
./usr/share/applications/hoverpulse.desktop
./usr/share/doc/hoverpulse/changelog.gz
./usr/share/doc/hoverpulse/copyright
./usr/share/icons/hicolor/16x16/apps/hoverpulse.png
./usr/share/icons/hicolor/32x32/apps/hoverpulse.png
./usr/share/icons/hicolor/32x32/apps/hoverpulse.xpm
./usr/share/icons/hicolor/48x48/apps/hoverpulse.png
./usr/share/icons/hicolor/64x64/apps/hoverpulse.png
./usr/share/icons/hicolor/scalable/apps/hoverpulse.svg
./usr/share/man/man1/hoverpulse.1.gz
./usr/share/metainfo/hoverpulse.metainfo.xml
LIST
)"
actual="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)"
[ "$actual" = "$expected" ] ||
  fail "the package's files differ from those expected:
$(diff <(echo "$expected") <(echo "$actual") || true)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/hoverpulse"
share="$root/usr/share"

# --- every library the program loads comes from a package it depends on, on
# X11 and with the Wayland module
module="$root/usr/lib/$multiarch/hoverpulse/hoverpulse-wayland.so"
for soname in $(readelf -d "$program" "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
  sort -u); do
  owner="$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | sed -n '1s/[:,].*//p')"
  if [ -z "$owner" ]; then
    fail "no installed package holds $soname"
  elif ! grep -qx "$owner" <<<"$depends"; then
    fail "the program needs $soname from $owner, which Depends lacks"
  fi
done

# --- icons: the sizes their folders name, and the picture of the window icon
for size in 16 32 48 64; do
  png="$share/icons/hicolor/${size}x${size}/apps/hoverpulse.png"
  [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x${size}" ] ||
    fail "$(basename "$(dirname "$(dirname "$png")")") icon is $(identify -format '%m %wx%h' "$png")"
done
xpm="$source_dir/app/mainicon.xpm"
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
at32="$(differing "$share/icons/hicolor/32x32/apps/hoverpulse.png" "$xpm")"
[ "$at32" = 0 ] || fail "the 32x32 icon differs from the window icon in $at32 pixels"
convert "$xpm" -filter point -resize 200% "$work/mainicon64.png"
at64="$(differing "$share/icons/hicolor/64x64/apps/hoverpulse.png" "$work/mainicon64.png")"
[ "$at64" = 0 ] || fail "the 64x64 icon differs from the window icon doubled in $at64 pixels"

# --- desktop entry and AppStream metadata, as the unpacked files are
desktop="$share/applications/hoverpulse.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$root/usr/bin/$(entry Exec)" ] || fail "the desktop entry starts $(entry Exec), not shipped"
[ -f "$share/icons/hicolor/32x32/apps/$(entry Icon).png" ] ||
  fail "the desktop entry's icon $(entry Icon) is not shipped"
metainfo="$share/metainfo/hoverpulse.metainfo.xml"
"$source_dir/packaging/validate-metainfo" "$metainfo" || fail "the AppStream metadata does not validate"
launchable="$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
[ -n "$launchable" ] && [ -f "$share/applications/$launchable" ] ||
  fail "the metadata launches \"$launchable\", not a shipped desktop entry"
grep -q '<summary>[^<]' "$metainfo" || fail "the metadata has no summary"
grep -q '<description>' "$metainfo" || fail "the metadata has no description"
grep -q 'Wayland' "$metainfo" || fail "the metadata does not say it runs on Wayland"

# --- manual page: renders cleanly and covers what a user needs
manual="$share/man/man1/hoverpulse.1.gz"
warnings="$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
page="$(MANWIDTH=200 man -l "$manual" 2>/dev/null | col -b)"
for topic in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT "EXIT STATUS" DIAGNOSTICS WAYLAND \
  "COMPOSITING MANAGERS" FILES; do
  grep -qx "$topic" <<<"$page" || fail "the manual page has no section $topic"
done
for word in DISPLAY FONTCONFIG_FILE Xft.dpi fonts-wine hoverpulse-overlay _NET_WM_WINDOW_TYPE_DESKTOP \
  "/usr/lib/$multiarch/hoverpulse/hoverpulse-wayland.so" WAYLAND_DISPLAY XDG_RUNTIME_DIR HOVERPULSE_BACKEND libdecor-0-plugin-1-cairo; do
  grep -qF "$word" <<<"$page" || fail "the manual page does not mention $word"
done
# Each message the program can end with is explained, NAME or REASON standing for
# what it fills in.
for message in 'cannot open display "NAME"' 'cannot connect to the Wayland display "NAME"' \
  'the Wayland compositor offers no NAME' 'lost the connection to the Wayland display' \
  'lost the connection to the X server' 'HOVERPULSE_BACKEND names no window system:' \
  'cannot load the Wayland backend: REASON'; do
  grep -qF "$message" <<<"$page" || fail "the manual page does not explain \"$message\""
done
grep -q "hoverpulse $version" <<<"$page" || fail "the manual page is not for version $version"

# --- lintian: no errors, and no warnings but those kept on purpose
mapfile -t kept < <(grep -v '^#' "$source_dir/packaging/lintian-kept-warnings" | sed '/^$/d')
report="$(lintian --fail-on none "$deb" 2>/dev/null)"
while read -r severity _ tag _; do
  case "$severity" in
    E:) fail "lintian error: $tag" ;;
    W:) [[ " ${kept[*]} " == *" $tag "* ]] || fail "lintian warning not kept: $tag" ;;
  esac
done <<<"$report"

# --- the unpacked program starts and shows its window, on X11 and natively on
# Wayland
"$launch_check" "$program" "$(entry StartupWMClass)" "$(basename "$desktop" .desktop)" "$module" ||
  fail "the unpacked program did not run"

[ "$failures" -eq 0 ] || stop "$failures checks failed"
echo "package_test: ok"
