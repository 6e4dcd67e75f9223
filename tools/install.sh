#!/usr/bin/env bash
# Installs or uninstalls what `make build` made, through CMake's install rules (native/CMakeLists.txt):
#   tools/install.sh install|uninstall
# PREFIX (default /usr/local) and DESTDIR (default empty: the live system) are read from the environment.
# Uninstall removes exactly what install puts in place: the same rules, staged in a temporary folder, name
# the files.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=${PREFIX:-/usr/local}
destdir=${DESTDIR:-}
case "$prefix" in
  /*) ;;
  *) echo "install.sh: PREFIX must be an absolute path, not '$prefix'" >&2; exit 2 ;;
esac
root="$destdir$prefix"
share="$root/share"
gnome_extensions="orlimo@fenwyck.com orlimo-legacy@fenwyck.com"

if [ ! -f build/orlimo ] || [ ! -f build/cmake_install.cmake ]; then
  echo "install.sh: build/ holds no build; run 'make build' first" >&2
  exit 1
fi

# CMake records what it installed in build/; as root that file would be root's, in the user's checkout.
cmake_install() {
  DESTDIR="$1" cmake --install build --prefix "$prefix"
  rm -f build/install_manifest.txt
}

# Desktop environments read these caches; a packaged install refreshes them through its own triggers, and a
# staged install (DESTDIR) is not live yet.
refresh_caches() {
  [ -z "$destdir" ] || return 0
  if command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t -f "$share/icons/hicolor" || true
  fi
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$share/applications" || true
  fi
}

do_uninstall() {
  local file
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  cmake_install "$stage" >/dev/null
  while IFS= read -r file; do
    if [ -e "$root/$file" ] || [ -L "$root/$file" ]; then
      rm -f "$root/$file"
      echo "removed $root/$file"
    fi
  done < <(cd "$stage$prefix" && find . \( -type f -o -type l \) -printf '%P\n')
  local uuid
  for uuid in $gnome_extensions; do
    rmdir "$share/gnome-shell/extensions/$uuid" 2>/dev/null || true
  done
  refresh_caches
}

case "${1:-}" in
  install) cmake_install "$destdir" && refresh_caches ;;
  uninstall) do_uninstall ;;
  *) echo "usage: PREFIX=/usr/local DESTDIR= $0 install|uninstall" >&2; exit 2 ;;
esac
