#!/usr/bin/env bash
# Installs what the build, the run and the tests need and is not there yet.
# As root it runs apt-get itself; otherwise it prints the exact line to run and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

PKGS=(
  # build
  build-essential cmake pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev
  libx11-dev libxcb1-dev libxcb-xfixes0-dev libxcb-xinput-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libgtest-dev
  tzdata
  # the desktop icons rendered from the SVG source
  librsvg2-bin
  # the Debian package (make deb) and its checks
  debhelper dpkg-dev lintian desktop-file-utils appstream
  # tests: a real X desktop, a session bus, X clients that drive it, a browser
  xvfb openbox xcompmgr dbus dbus-x11 xdotool xsel xclip x11-utils imagemagick
  # the end-to-end suite selects its timestamps in a real terminal
  xterm
  # the tray: a status-notifier watcher and host written with GIO, and a real XEmbed tray
  python3 python3-gi gir1.2-glib-2.0 trayer
  chromium
  # Wayland: the data-control reader builds on these; the Wayland tests run a
  # headless sway with Xwayland and a headless mutter, drive them through a small virtual pointer and
  # keyboard client, and take screenshots with grim
  libwayland-dev libwayland-bin libxkbcommon-dev
  sway xwayland foot wl-clipboard grim mutter x11-xserver-utils
  # a headless KWin (135 packages, about 38 MB), driven through its fake input device, whose protocol
  # comes with plasma-wayland-protocols
  kwin-wayland plasma-wayland-protocols
  # a headless GNOME Shell on Wayland, for the companion's tests; GTK 3 for Python (the text window the
  # tests drag across)
  gnome-shell gir1.2-gtk-3.0
  # a font with Chinese characters: the zone search placeholder and the converter's hints show some
  fonts-wqy-microhei
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Node may come from elsewhere (with npm inside); only ask Debian for it when there is none.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # Another apt run (a second checkout installing at the same time) holds the lock: wait for it.
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

if [ -f pages/package-lock.json ]; then
  stamp=pages/node_modules/.orlimo-lock
  if [ ! -f "$stamp" ] || ! cmp -s pages/package-lock.json "$stamp"; then
    (cd pages && npm ci --no-audit --no-fund --loglevel=error)
    cp pages/package-lock.json "$stamp"
  fi
fi
