// GNOME Shell 45 and later: the shell imports this file as an ES module and uses its default export.
// The companion itself is companion.js, shared with the 43–44 wrapper.

import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import { Extension } from 'resource:///org/gnome/shell/extensions/extension.js';

import { createCompanion } from './companion.js';

export default class OrlimoCompanion extends Extension {
  enable() {
    this._companion = createCompanion({ Gio, GLib, Meta, Clutter }, this.metadata['version-name']);
    this._companion.enable();
  }

  disable() {
    this._companion?.disable();
    this._companion = null;
  }
}
