#!/usr/bin/env python3
"""A status-notifier watcher and host for the end-to-end tests, on the session bus it is started on.

It owns org.kde.StatusNotifierWatcher as a desktop panel's watcher does, and acts as the panel's host:
it reads a registered item's properties and menu and sends it clicks, as a panel would. It talks to the
test over its standard streams, one JSON object per line:

  out {"event": "ready"}                           the watcher's name is owned
  out {"event": "registered", "service": NAME}     an item registered
  in  {"id": N, "cmd": "props"}                    -> {"id": N, "value": {property: value, ...}}
  in  {"id": N, "cmd": "layout"}                   -> {"id": N, "value": [{"id", "label", "type", "enabled", "visible"}, ...]}
  in  {"id": N, "cmd": "activate", "x": X, "y": Y} -> {"id": N, "value": null} (Activate, as on a primary click)
  in  {"id": N, "cmd": "context", "x": X, "y": Y}  -> ContextMenu
  in  {"id": N, "cmd": "click", "label": TEXT}     -> the menu item with that label gets a "clicked" event
  in  {"id": N, "cmd": "release"}                  -> gives the watcher's name up (the panel went away)
Errors answer {"id": N, "error": TEXT}.
"""
import json
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items = []
loop = GLib.MainLoop()


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def plain(v):
    if isinstance(v, (bytes, bytearray)):
        return list(v)
    if isinstance(v, (list, tuple)):
        return [plain(x) for x in v]
    if isinstance(v, dict):
        return {k: plain(x) for k, x in v.items()}
    return v


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        # An object path instead of a name means "the sender, at this path".
        if service.startswith("/"):
            service = sender
        if service not in items:
            items.append(service)
        invocation.return_value(None)
        conn.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                         GLib.Variant("(s)", (service,)))
        say({"event": "registered", "service": service})
    elif method == "RegisterStatusNotifierHost":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_get(conn, sender, path, iface, name):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", items),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[name]


node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)


def call(dest, path, iface, method, params, reply_type=None):
    return bus.call_sync(dest, path, iface, method, params,
                         GLib.VariantType(reply_type) if reply_type else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def item():
    if not items:
        raise RuntimeError("no item registered")
    return items[-1]


def props():
    r = call(item(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
             GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})")
    return plain(r.unpack()[0])


def menu_path():
    return props()["Menu"]


def layout():
    r = call(item(), menu_path(), "com.canonical.dbusmenu", "GetLayout",
             GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    _, (root_id, root_props, children) = r.unpack()
    out = []
    for child in children:
        cid, cprops, _ = child
        out.append({
            "id": cid,
            "label": cprops.get("label"),
            "type": cprops.get("type", "standard"),
            "enabled": cprops.get("enabled", True),
            "visible": cprops.get("visible", True),
        })
    return out


def click(label):
    for entry in layout():
        if entry["label"] == label:
            call(item(), menu_path(), "com.canonical.dbusmenu", "Event",
                 GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("i", 0), 0)))
            return None
    raise RuntimeError("no menu item " + label)


def point_call(method, m):
    call(item(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
         GLib.Variant("(ii)", (int(m["x"]), int(m["y"]))))


owner_id = None


def release():
    global owner_id
    Gio.bus_unown_name(owner_id)
    owner_id = None
    items.clear()


COMMANDS = {
    "props": lambda m: props(),
    "layout": lambda m: layout(),
    "activate": lambda m: point_call("Activate", m),
    "context": lambda m: point_call("ContextMenu", m),
    "click": lambda m: click(m["label"]),
    "release": lambda m: release(),
}


def on_input(channel, condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    msg = json.loads(line)
    try:
        say({"id": msg["id"], "value": COMMANDS[msg["cmd"]](msg)})
    except Exception as e:  # every failure goes back to the test as its answer
        say({"id": msg["id"], "error": str(e)})
    return True


owner_id = Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE,
                                          lambda *a: say({"event": "ready"}), None)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
loop.run()
