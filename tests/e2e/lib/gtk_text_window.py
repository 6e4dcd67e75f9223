"""A GTK 3 window holding one selectable line of text, for drag-selection tests on Wayland or X.

  gtk_text_window.py TEXT [TOP]
The text's top-left corner is at (200, TOP) (default 200) in the window. The window is fullscreen, so its origin is
the screen's; once it is drawn and focused it prints one JSON line with the text's box in screen pixels:
{"x":…, "y":…, "w":…, "h":…}, then one line {"pointer":[x, y]} for each pointer motion it receives, so that a
test presses the button only once the window really gets the pointer where the test put it.
"""

import json
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, GLib, Gtk, Pango  # noqa: E402

text = sys.argv[1]
# A selectable label selects all its text when it takes the focus, which would own PRIMARY before any drag.
Gtk.Settings.get_default().props.gtk_label_select_on_focus = False
win = Gtk.Window(title='orlimo-test-text')
label = Gtk.Label(label=text, selectable=True, halign=Gtk.Align.START, valign=Gtk.Align.START)
label.set_margin_start(200)
label.set_margin_top(int(sys.argv[2]) if len(sys.argv) > 2 else 200)
label.override_font(Pango.FontDescription('Monospace 28'))
win.add(label)
reported = False


def report():
    global reported
    gdk_window = win.get_window()
    if reported or not win.is_active() or not gdk_window:
        return True
    reported = True
    # On X the window's own origin counts (a Wayland client's is always 0, 0).
    _, ox, oy = gdk_window.get_origin()
    x, y = label.get_layout_offsets()
    x, y = x + ox, y + oy
    w, h = label.get_layout().get_pixel_size()
    print(json.dumps({'x': x, 'y': y, 'w': w, 'h': h}), flush=True)
    return False


def motion(_widget, event):
    if reported:
        print(json.dumps({'pointer': [round(event.x_root), round(event.y_root)]}), flush=True)
    return False


win.add_events(Gdk.EventMask.POINTER_MOTION_MASK)
win.connect('motion-notify-event', motion)
win.connect('destroy', Gtk.main_quit)
win.fullscreen()
win.show_all()
GLib.timeout_add(50, report)
Gtk.main()
