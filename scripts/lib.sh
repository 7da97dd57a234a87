# Shared helpers for the project's scripts. Source it; do not run it.

# Working rules for this tree: DEVELOPERS.md (read it before changing anything).
set -euo pipefail

HOVERPULSE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export HOVERPULSE_ROOT

# Debian packages needed to build the program and its tests.
BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libx11-dev libxrender-dev libxft-dev libfontconfig-dev libxfixes-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Needed to build the Debian package (scripts/package) and to check it.
PACKAGING_PACKAGES=(dpkg-dev file librsvg2-bin appstream lintian man-db)
# Needed to run the program and its tests on a virtual display.
RUNTIME_PACKAGES=(
  xvfb openbox x11-utils x11-xserver-utils libxtst-dev fonts-wine fonts-dejavu-core
  desktop-file-utils imagemagick xcompmgr
  "${PACKAGING_PACKAGES[@]}"
)

log() { printf 'hoverpulse: %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    log "need root (or sudo) to run: $*"
    return 1
  fi
}

package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs whichever of the named packages are missing; touches apt only then.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    package_installed "$pkg" || missing+=("$pkg")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

jobs_count() { nproc 2>/dev/null || echo 2; }

# configure_and_build DIR [cmake args...]
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$HOVERPULSE_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs_count)"
}

# A fontconfig set-up that adds the Tahoma-metric fonts of fonts-wine to the
# system's fonts, without touching the system's configuration.
write_font_config() {
  local dir="$1"
  mkdir -p "$dir"
  cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>/usr/share/wine/fonts</dir>
  <cachedir>$dir/fontconfig-cache</cachedir>
</fontconfig>
CONF
  export FONTCONFIG_FILE="$dir/fonts.conf"
}
