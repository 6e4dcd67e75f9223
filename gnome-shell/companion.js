// Orlimo's GNOME Shell companion: tells a running Orlimo what is selected in Wayland apps, which no
// client of a GNOME Wayland session can see for itself.
//
// This body is shared by the GNOME Shell 43–44 wrapper (legacy imports) and the 45+ one (ES modules):
// it imports nothing and uses no module syntax; each wrapper hands it the libraries. The build appends
// an export line for the ES-module copy.
//
// Privacy: nothing is hooked and nothing is read while no process owns Orlimo's bus name, and reports
// go only to that owner's unique name as method calls, never as signals another client could receive.

/* exported createCompanion */

function createCompanion({ Gio, GLib, Meta, Clutter }, version) {
  const ORLIMO_NAME = 'com.fenwyck.Orlimo';
  const ORLIMO_PATH = '/com/fenwyck/Orlimo/Companion';
  const ORLIMO_IFACE = 'com.fenwyck.Orlimo.Companion1';
  const OWN_PATH = '/com/fenwyck/Orlimo/ShellCompanion';
  const OWN_XML = `<node>
  <interface name="com.fenwyck.Orlimo.ShellCompanion1">
    <method name="Version"><arg type="s" direction="out" name="version"/></method>
    <method name="Ready"/>
    <method name="Pointer">
      <arg type="i" direction="out" name="x"/>
      <arg type="i" direction="out" name="y"/>
      <arg type="b" direction="out" name="button1"/>
    </method>
  </interface>
</node>`;

  // Owner changes this close together are one report: apps set the selection several times while a
  // drag grows it.
  const COALESCE_MS = 30;
  // Button events over app windows never reach the shell; while button 1 is held the pointer mask is
  // checked this often, and not at all while it is up.
  const RELEASE_POLL_MS = 15;
  // Some apps (terminals) claim the selection only once they have seen the release; an owner change
  // this soon after a release still belongs to that release.
  const LATE_OWNER_MS = 200;
  // Orlimo takes at most 300 characters (after trimming) out of at most 16384 bytes; anything longer is
  // flagged, and its text is not sent.
  const MAX_BYTES = 16384;
  const MAX_CHARS = 300;
  const TEXT_TYPES = ['text/plain;charset=utf-8', 'UTF8_STRING', 'text/plain', 'STRING', 'TEXT'];
  const PRIMARY = Meta.SelectionType.SELECTION_PRIMARY;

  let watchId = 0;
  let orlimo = null; // unique bus name of Orlimo, while it runs
  let exported = null;
  let selection = null;
  let ownerChangedId = 0;
  let tracker = null;
  let motionId = 0;
  let pollId = 0;
  let coalesceId = 0;
  let pending = null; // { drag: {x, y} | null } of the report being gathered
  let changedWhileHeld = false;
  let lastRelease = null; // { at, x, y }
  let reading = null; // Gio.Cancellable of the read in flight

  function pointer() {
    const [x, y, mask] = global.get_pointer();
    return { x, y, held: (mask & Clutter.ModifierType.BUTTON1_MASK) !== 0 };
  }

  // 44 moved the cursor tracker to the backend.
  function cursorTracker() {
    const backend = global.backend;
    if (backend && typeof backend.get_cursor_tracker === 'function') return backend.get_cursor_tracker();
    return Meta.CursorTracker.get_for_display(global.display);
  }

  function call(method, params) {
    if (!orlimo) return;
    Gio.DBus.session.call(orlimo, ORLIMO_PATH, ORLIMO_IFACE, method, params, null, Gio.DBusCallFlags.NO_AUTO_START,
      2000, null, (conn, res) => {
        try {
          conn.call_finish(res);
        } catch {
          // Orlimo quit or refused: the next owner of its name gets the next report.
        }
      });
  }

  function textType() {
    const offered = selection.get_mimetypes(PRIMARY);
    return TEXT_TYPES.find((t) => offered.includes(t)) ?? null;
  }

  function overCap(text) {
    // A loose trim (JavaScript's white space and NEL): Orlimo applies its exact rule to what it gets.
    const trimmed = text.replace(/^[\s\u0085]+|[\s\u0085]+$/gu, '');
    // Counted in code points, as Orlimo counts; a long text is not walked to its end.
    let chars = 0;
    for (let i = 0; i < trimmed.length; i += trimmed.codePointAt(i) > 0xffff ? 2 : 1)
      if (++chars > MAX_CHARS) return true;
    return false;
  }

  // Whether the topmost window at (x, y) is an X client's. Orlimo's X watcher sees the drags that end
  // there itself; the companion claims only the others, so each drag gives one pill.
  function overXWindow(x, y) {
    const actors = global.get_window_actors();
    for (let i = actors.length - 1; i >= 0; i--) {
      const w = actors[i].get_meta_window();
      if (!w || !actors[i].visible || w.minimized) continue;
      const r = w.get_frame_rect();
      if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
        return w.get_client_type() === Meta.WindowClientType.X11;
    }
    return false;
  }

  function report(text, capped, drag) {
    const at = drag ?? pointer();
    const dragEnd = drag !== null && !overXWindow(drag.x, drag.y);
    call('Report', new GLib.Variant('(sbiib)', [capped ? '' : text, capped, at.x, at.y, dragEnd]));
  }

  // Reads the primary selection (at most MAX_BYTES + 1 bytes) and reports it. A newer read cancels an
  // older one, so reports keep the order of the selections.
  function readAndReport(drag) {
    reading?.cancel();
    const type = textType();
    if (!type) {
      report('', false, drag);
      return;
    }
    const cancellable = new Gio.Cancellable();
    reading = cancellable;
    const out = Gio.MemoryOutputStream.new_resizable();
    selection.transfer_async(PRIMARY, type, MAX_BYTES + 1, out, cancellable, (sel, res) => {
      if (reading === cancellable) reading = null;
      try {
        sel.transfer_finish(res);
      } catch {
        return;
      }
      if (cancellable.is_cancelled() || !orlimo) return;
      out.close(null);
      const data = out.steal_as_bytes().toArray();
      if (data.length > MAX_BYTES) {
        report('', true, drag);
        return;
      }
      const text = new TextDecoder('utf-8').decode(data);
      report(text, overCap(text), drag);
    });
  }

  function schedule(drag) {
    if (coalesceId) {
      // A drag's end wins over a plain change in the same window.
      if (drag) pending.drag = drag;
      return;
    }
    pending = { drag };
    coalesceId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, COALESCE_MS, () => {
      coalesceId = 0;
      const { drag: d } = pending;
      pending = null;
      readAndReport(d);
      return GLib.SOURCE_REMOVE;
    });
  }

  function watchRelease() {
    if (pollId) return;
    changedWhileHeld = false;
    lastRelease = null;
    // A new gesture: Orlimo takes down a card shown elsewhere, as it does for a press in an X app.
    const at = pointer();
    call('Pressed', new GLib.Variant('(ii)', [at.x, at.y]));
    pollId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, RELEASE_POLL_MS, () => {
      const p = pointer();
      if (p.held) return GLib.SOURCE_CONTINUE;
      pollId = 0;
      if (changedWhileHeld) {
        // This release ends the gesture; a change after it (apps set the selection again) is not a
        // second one.
        changedWhileHeld = false;
        lastRelease = null;
        schedule({ x: p.x, y: p.y });
      } else {
        lastRelease = { at: GLib.get_monotonic_time(), x: p.x, y: p.y };
      }
      return GLib.SOURCE_REMOVE;
    });
  }

  function onMotion() {
    if (!pollId && pointer().held) watchRelease();
  }

  function onOwnerChanged(_sel, type) {
    if (type !== PRIMARY) return;
    // The selection grows during a drag: read once, at its end. A change between the release and the
    // poll's next look at the button (an app that names its selection as the button goes up) is the
    // drag's own too: without this it would be taken for a selection nobody dragged.
    if (pointer().held || pollId) {
      watchRelease();
      changedWhileHeld = true;
      return;
    }
    const late = lastRelease && GLib.get_monotonic_time() - lastRelease.at <= LATE_OWNER_MS * 1000;
    const drag = late ? { x: lastRelease.x, y: lastRelease.y } : null;
    if (late) lastRelease = null;
    schedule(drag);
  }

  // Hooks only once Orlimo answers: its name can appear before its object exists, and a report sent
  // then would be lost. An Orlimo that was not ready calls Ready when it is.
  function greet() {
    const target = orlimo;
    if (!target) return;
    Gio.DBus.session.call(target, ORLIMO_PATH, ORLIMO_IFACE, 'Hello', new GLib.Variant('(s)', [version]), null,
      Gio.DBusCallFlags.NO_AUTO_START, 2000, null, (conn, res) => {
        try {
          conn.call_finish(res);
        } catch {
          return;
        }
        if (orlimo === target && !ownerChangedId) hook();
      });
  }

  function hook() {
    selection = global.display.get_selection();
    ownerChangedId = selection.connect('owner-changed', onOwnerChanged);
    tracker = cursorTracker();
    motionId = tracker.connect('position-invalidated', onMotion);
    // Orlimo starts with whatever is selected already, for its forced read.
    schedule(null);
  }

  function unhook() {
    if (ownerChangedId) selection.disconnect(ownerChangedId);
    if (motionId) tracker.disconnect(motionId);
    for (const id of [pollId, coalesceId]) if (id) GLib.source_remove(id);
    reading?.cancel();
    ownerChangedId = motionId = pollId = coalesceId = 0;
    selection = tracker = pending = lastRelease = reading = null;
    changedWhileHeld = false;
  }

  const diagnostics = {
    Version: () => version,
    ReadyAsync: (_params, invocation) => {
      // Only Orlimo itself may ask: anyone else would only make the companion greet it again.
      if (orlimo && invocation.get_sender() === orlimo) greet();
      invocation.return_value(null);
    },
    Pointer: () => {
      const p = pointer();
      return [p.x, p.y, p.held];
    },
  };

  return {
    enable() {
      // An X11 session needs no companion: Orlimo sees every selection there itself.
      if (!Meta.is_wayland_compositor()) return;
      exported = Gio.DBusExportedObject.wrapJSObject(OWN_XML, diagnostics);
      exported.export(Gio.DBus.session, OWN_PATH);
      watchId = Gio.bus_watch_name(Gio.BusType.SESSION, ORLIMO_NAME, Gio.BusNameWatcherFlags.NONE,
        (_conn, _name, owner) => {
          if (orlimo) unhook();
          orlimo = owner;
          greet();
        },
        () => {
          if (orlimo) unhook();
          orlimo = null;
        });
    },
    disable() {
      if (orlimo) {
        call('Goodbye', null);
        unhook();
        orlimo = null;
      }
      if (watchId) Gio.bus_unwatch_name(watchId);
      watchId = 0;
      exported?.unexport();
      exported = null;
    },
  };
}
