# Shared helpers for the project's scripts. Source it; do not run it.

# Working rules for this tree: DEVELOPERS.md (read it before changing anything).
set -euo pipefail

HOVERPULSE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export HOVERPULSE_ROOT

# Debian packages needed to build the program and its tests.
BUILD_PACKAGES=(
  cmake g++ make pkg-config clang-format
  libx11-dev libxrender-dev libxft-dev libfontconfig-dev libxfixes-dev libxrandr-dev
  libgtest-dev libgmock-dev libbenchmark-dev libdbus-1-dev
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libdecor-0-dev libpixman-1-dev
  libfreetype-dev
  libpng-dev
)
# Needed to build the Debian package (scripts/package) and to check it.
PACKAGING_PACKAGES=(dpkg-dev file librsvg2-bin appstream lintian man-db)
# Needed to run the program and its tests on a virtual display.
RUNTIME_PACKAGES=(
  xvfb openbox x11-utils x11-xserver-utils libxtst-dev fonts-wine fonts-dejavu-core
  desktop-file-utils imagemagick xcompmgr picom libgl1-mesa-dri weston xwayland
  mutter dbus-daemon kwin-x11 kwin-wayland
  gnome-shell
  sway
  libdecor-0-plugin-1-cairo
  valgrind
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
  apt_get_waiting update -qq
  apt_get_waiting install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt-get as root; while another apt or dpkg holds the package manager's lock
# it waits (HOVERPULSE_APT_LOCK_WAIT seconds at most, 600 by default), saying
# so, instead of failing at once.
apt_get_waiting() {
  local limit="${HOVERPULSE_APT_LOCK_WAIT:-600}"
  local start=$SECONDS
  local lock_error='Could not get lock|Unable to acquire|Unable to lock'
  local errors status said=""
  errors="$(mktemp)"
  while true; do
    status=0
    DEBIAN_FRONTEND=noninteractive as_root apt-get -o DPkg::Lock::Timeout=5 "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] || ! grep -qE "$lock_error" "$errors" ||
      [ $((SECONDS - start)) -ge "$limit" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ -z "$said" ]; then
      log "waiting up to ${limit}s for another package manager to finish:" \
        "$(grep -m1 -E "$lock_error" "$errors" | sed 's/^E: //')"
      said=yes
    fi
    sleep 2
  done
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
