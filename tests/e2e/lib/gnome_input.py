"""Keyboard and pointer for the headless GNOME Shell of the tests, through org.gnome.Mutter.RemoteDesktop.

mutter ends a remote-desktop session when the client that made it leaves the bus, so one process keeps
the session and takes commands on standard input, one a line, answering "ok ..." or "error ..." per line:
  key KEYCODE          press and release an evdev key code (42: left Shift)
  move DX DY           relative pointer motion (absolute motion needs a screen-cast stream)
  goto X Y             moves until the shell reports the pointer at (X, Y); answers "ok X Y"
  button down|up       the left button
  pointer              answers "ok X Y" as the shell sees it (the companion's diagnostic query)
"""

import sys
import time

from gi.repository import Gio, GLib

BTN_LEFT = 0x110
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(dest, path, iface, method, args=None, reply=None):
    return bus.call_sync(dest, path, iface, method, args, reply, Gio.DBusCallFlags.NONE, 5000, None)


session = call('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop',
               'org.gnome.Mutter.RemoteDesktop', 'CreateSession', None, GLib.VariantType('(o)')).unpack()[0]


def session_call(method, args=None):
    call('org.gnome.Mutter.RemoteDesktop', session, 'org.gnome.Mutter.RemoteDesktop.Session', method, args)


def pointer():
    x, y, _held = call('org.gnome.Shell', '/com/fenwyck/Orlimo/ShellCompanion',
                       'com.fenwyck.Orlimo.ShellCompanion1', 'Pointer').unpack()
    return x, y


def moved_from(px, py):
    # mutter applies a virtual device's motion on its input thread, after the call has returned: wait
    # until the shell sees the pointer move, or a second motion would be measured from a stale position.
    for _ in range(100):
        p = pointer()
        if p != (px, py):
            return p
        time.sleep(0.005)
    return (px, py)


def goto(x, y):
    # Relative motion is not accelerated for a virtual device, but the pointer is held inside the
    # monitor: a few rounds settle it.
    px, py = pointer()
    for _ in range(6):
        if (px, py) == (x, y):
            break
        session_call('NotifyPointerMotionRelative', GLib.Variant('(dd)', (x - px, y - py)))
        px, py = moved_from(px, py)
    return px, py


session_call('Start')
for line in sys.stdin:
    words = line.split()
    try:
        if words[0] == 'key':
            code = int(words[1])
            session_call('NotifyKeyboardKeycode', GLib.Variant('(ub)', (code, True)))
            session_call('NotifyKeyboardKeycode', GLib.Variant('(ub)', (code, False)))
            print('ok', flush=True)
        elif words[0] == 'move':
            session_call('NotifyPointerMotionRelative', GLib.Variant('(dd)', (float(words[1]), float(words[2]))))
            print('ok', flush=True)
        elif words[0] == 'goto':
            print('ok %d %d' % goto(int(words[1]), int(words[2])), flush=True)
        elif words[0] == 'button':
            session_call('NotifyPointerButton', GLib.Variant('(ib)', (BTN_LEFT, words[1] == 'down')))
            print('ok', flush=True)
        elif words[0] == 'pointer':
            print('ok %d %d' % pointer(), flush=True)
        else:
            print('error unknown command', flush=True)
    except GLib.Error as e:
        print('error ' + e.message.replace('\n', ' '), flush=True)
