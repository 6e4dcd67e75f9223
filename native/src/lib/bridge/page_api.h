// The page API script, installed in every view at document start before any page script runs.
#pragma once

#include <string>
#include <string_view>

namespace orlimo {

// The page API, installed at document start before any page script. Arguments cross to the native
// side as one JSON text, so only plain JSON data is accepted: a function or a cycle is refused here
// rather than left to a message that would never settle. Results come back as JSON text too.
// `systemZone` is the computer's zone name as the native side reads it, or null: the webview's own
// zone data is too old to know every zone the system may be set to.
inline constexpr std::string_view page_api_function = R"JS(((systemZone) => {
  if (window.__ORLIMO__) return;
  const handler = window.webkit.messageHandlers.orlimo;
  const jsonOnly = (v, seen) => {
    if (v === null || typeof v === 'string' || typeof v === 'boolean') return true;
    if (typeof v === 'number') return Number.isFinite(v);
    if (typeof v !== 'object' || seen.has(v)) return false;
    seen.add(v);
    let ok;
    if (Array.isArray(v)) ok = v.every((x) => jsonOnly(x, seen));
    else {
      const proto = Object.getPrototypeOf(v);
      ok = (proto === Object.prototype || proto === null) &&
        Object.values(v).every((x) => x === undefined || jsonOnly(x, seen));
    }
    seen.delete(v);
    return ok;
  };
  const errorText = (e) => (e instanceof Error ? e.message : String(e));
  const invoke = (cmd, args = {}) => {
    if (typeof cmd !== 'string') return Promise.reject('the command name must be a string');
    let plain = false;
    try { plain = args !== null && typeof args === 'object' && !Array.isArray(args) && jsonOnly(args, new Set()); }
    catch { plain = false; }  // nesting too deep for the stack
    if (!plain) {
      return Promise.reject(`invalid args for command \`${cmd}\`: arguments must be a plain JSON object`);
    }
    let text;
    try { text = JSON.stringify({ cmd, args }); } catch (e) { return Promise.reject(errorText(e)); }
    return handler.postMessage(text).then((r) => JSON.parse(r), (e) => { throw errorText(e); });
  };
  const listeners = new Map();
  const listen = (event, fn) => {
    if (typeof fn !== 'function') throw new TypeError('listen needs a function');
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (e) => fn(e);
    set.add(entry);
    return () => set.delete(entry);
  };
  const deliver = (event, text) => {
    const set = listeners.get(event);
    if (!set) return;
    const payload = JSON.parse(text);
    for (const fn of [...set]) {
      // One failing listener must not keep the event from the others; its error still surfaces.
      try { fn({ event, payload }); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };
  Object.defineProperty(window, '__ORLIMO__', { value: Object.freeze({ invoke, listen, systemZone }) });
  Object.defineProperty(window, '__ORLIMO_DELIVER__', { value: deliver });
}))JS";

/// The page API script, called with `system_zone_json`: a JSON string or null.
inline std::string page_api_script(std::string_view system_zone_json) {
  return std::string(page_api_function) + "(" + std::string(system_zone_json) + ");";
}

}  // namespace orlimo
