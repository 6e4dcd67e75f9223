#!/usr/bin/env bash
# Installs or uninstalls what `make build` made, with the desktop files:
#   tools/install.sh install|uninstall
# PREFIX (default /usr/local) and DESTDIR (default empty: the live system) are read from the environment.
# The file list is written once below, so uninstall removes exactly what install puts in place.
set -euo pipefail
cd "$(dirname "$0")/.."

app_id=com.fenwyck.Orlimo
prefix=${PREFIX:-/usr/local}
destdir=${DESTDIR:-}
case "$prefix" in
  /*) ;;
  *) echo "install.sh: PREFIX must be an absolute path, not '$prefix'" >&2; exit 2 ;;
esac
root="$destdir$prefix"
share="$root/share"
gnome_extensions="orlimo@fenwyck.com orlimo-legacy@fenwyck.com"

# One line per installed file: mode, source (built or committed), target.
manifest() {
  echo "0755 build/orlimo $root/bin/orlimo"
  echo "0644 build/orlimo-app.so $root/lib/orlimo/orlimo-app.so"
  echo "0644 data/$app_id.desktop $share/applications/$app_id.desktop"
  echo "0644 data/$app_id.metainfo.xml $share/metainfo/$app_id.metainfo.xml"
  echo "0644 build/man/orlimo.1.gz $share/man/man1/orlimo.1.gz"
  echo "0644 icons/orlimo.svg $share/icons/hicolor/scalable/apps/$app_id.svg"
  local size
  for size in 16 24 32 48 64 128 256; do
    echo "0644 build/icons/${size}x${size}/$app_id.png $share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  done
  # The GNOME Shell companion: GNOME Shell 45 and later load the first, 43–44 the second.
  local uuid file
  for uuid in $gnome_extensions; do
    for file in metadata.json extension.js companion.js; do
      echo "0644 build/gnome-shell/$uuid/$file $share/gnome-shell/extensions/$uuid/$file"
    done
  done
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

do_install() {
  local mode src dst missing=0
  while read -r mode src dst; do
    if [ ! -f "$src" ]; then
      echo "install.sh: $src is missing; run 'make build' first" >&2
      missing=1
    fi
  done < <(manifest)
  [ "$missing" -eq 0 ] || exit 1
  while read -r mode src dst; do
    install -D -m "$mode" "$src" "$dst"
    echo "installed $dst"
  done < <(manifest)
  refresh_caches
}

do_uninstall() {
  local mode src dst
  while read -r mode src dst; do
    if [ -e "$dst" ] || [ -L "$dst" ]; then
      rm -f "$dst"
      echo "removed $dst"
    fi
  done < <(manifest)
  local uuid
  for uuid in $gnome_extensions; do
    rmdir "$share/gnome-shell/extensions/$uuid" 2>/dev/null || true
  done
  refresh_caches
}

case "${1:-}" in
  install) do_install ;;
  uninstall) do_uninstall ;;
  *) echo "usage: PREFIX=/usr/local DESTDIR= $0 install|uninstall" >&2; exit 2 ;;
esac
