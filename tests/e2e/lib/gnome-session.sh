#!/usr/bin/env bash
# Runs a headless GNOME Shell on Wayland for the tests, as the throwaway user, inside dbus-run-session:
#   gnome-session.sh STATE_DIR EXTENSION_UUID [off]
# The shell aborts without a system bus, so a private bus stands in for it. The extension is enabled and
# the hot corner turned off before the shell starts (one enabled later stays unknown until the next
# login); with "off" it is installed but left off, as a user finds it after installing and logging in.
# STATE_DIR/env receives the session's addresses once the shell owns its name.
set -euo pipefail
state=$1
uuid=$2
enabled="['$uuid']"
[ "${3:-}" = off ] && enabled='[]'

system_bus="unix:path=$state/system_bus_socket"
dbus-daemon --session --address="$system_bus" --fork --print-pid >"$state/system_bus.pid"
export DBUS_SYSTEM_BUS_ADDRESS=$system_bus

gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "$enabled"
gsettings set org.gnome.desktop.interface enable-hot-corners false

{
  echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  echo "DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS"
} >"$state/env"

trap 'kill "$(cat "$state/system_bus.pid")" 2>/dev/null || true' EXIT
gnome-shell --headless --wayland --virtual-monitor 1280x800 &
shell=$!
echo "$shell" >"$state/shell.pid"
wait "$shell"
