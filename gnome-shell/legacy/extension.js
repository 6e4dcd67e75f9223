// GNOME Shell 43–44: the shell loads this file as a legacy module and calls init(), then enable() and
// disable() on what it returns. The companion itself is companion.js, shared with the 45+ wrapper.

/* exported init */

const { Gio, GLib, Meta, Clutter } = imports.gi;

class OrlimoCompanion {
  constructor(meta) {
    this._meta = meta;
    this._companion = null;
  }

  enable() {
    const { createCompanion } = this._meta.imports.companion;
    this._companion = createCompanion({ Gio, GLib, Meta, Clutter }, this._meta.metadata['version-name']);
    this._companion.enable();
  }

  disable() {
    this._companion?.disable();
    this._companion = null;
  }
}

function init(meta) {
  return new OrlimoCompanion(meta);
}
