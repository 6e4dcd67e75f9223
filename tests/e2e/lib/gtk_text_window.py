"""A GTK 3 window holding one selectable line of text, for drag-selection tests on Wayland or X.

  gtk_text_window.py TEXT
The window is fullscreen, so its origin is the screen's; once it is drawn and focused it prints one
JSON line with the text's box in screen pixels: {"x":…, "y":…, "w":…, "h":…}.
"""

import json
import sys

import gi

gi.require_version('Gtk', '3.0')
from gi.repository import GLib, Gtk  # noqa: E402

text = sys.argv[1]
win = Gtk.Window(title='orlimo-test-text')
label = Gtk.Label(label=text, selectable=True, halign=Gtk.Align.START, valign=Gtk.Align.START)
label.set_margin_start(200)
label.set_margin_top(200)
label.override_font(__import__('gi.repository.Pango', fromlist=['Pango']).FontDescription('Monospace 28'))
win.add(label)
reported = False


def report():
    global reported
    if reported or not win.is_active():
        return True
    reported = True
    a = label.get_allocation()
    layout_x, layout_y = label.get_layout_offsets()
    w, h = label.get_layout().get_pixel_size()
    print(json.dumps({'x': layout_x, 'y': layout_y, 'w': w, 'h': h, 'alloc': [a.x, a.y, a.width, a.height]}),
          flush=True)
    return False


win.connect('destroy', Gtk.main_quit)
win.fullscreen()
win.show_all()
GLib.timeout_add(50, report)
Gtk.main()
