// A page's own copy of the settings record, and the one way a page changes a setting. Every page follows
// the `settings` event, so a page that has been open a while never sends back a record older than a change
// made meanwhile in another window (the last `set_settings` wins whole, so a stale copy would undo it).
import { invoke, listen } from './bridge.js';
import { cleanSettings } from '../ui/settings-model.js';

/**
 * Keeps the page's copy, starting from `record` (the answer of `get_settings`), and follows the records
 * stored from now on. `show(settings)` is called with each new copy: a change made in this page, at once and
 * before the native core answers, and each record stored by any window or by the sync.
 * Returns `{ get, change }`: `change(patch)` merges the patch over the copy, cleans it, keeps it, shows it
 * and sends the whole record with `set_settings`.
 */
export function keepSettings(record, show) {
  let settings = cleanSettings(record);
  listen('settings', (e) => {
    settings = cleanSettings(e.payload);
    show(settings);
  });
  return {
    get: () => settings,
    change(patch) {
      settings = cleanSettings({ ...settings, ...patch });
      show(settings);
      invoke('set_settings', { value: settings });
      return settings;
    },
  };
}
