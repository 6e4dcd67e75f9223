// The engine behind `orlimo convert`: the card's answer for a terminal, one line of a filter, or JSON.
// The native binary runs this bundle in a bare JavaScriptCore context, which has the engine's language
// (BigInt, lookbehind, Intl) but no browser: no `navigator`, no DOM, no timers. Nothing here reads a
// timestamp or renders an instant itself; it only lays out what the card would show.
import { parse } from '../engine/parse.js';
import { canonicalZone, cityName, localZone } from '../engine/zones.js';
import { copyRows, inZone, isoIn, relative } from '../engine/format.js';
import { cleanSettings, parseOptions, resolveZone } from '../ui/settings-model.js';
import { cardNotes, furtherZones, kindLine, listedRows, monthDay, zoneShort } from '../ui/card-model.js';

const UNITS = { s: 's', ms: 'ms', us: 'us', ns: 'ns', auto: 'auto' };
const DATE_ORDERS = { DMY: 'DMY', MDY: 'MDY' };

// Columns two spaces apart, each but the last padded to its widest cell (counted in code points).
const width = (s) => [...s].length;
const table = (rows) => {
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => width(r[i]))));
  return rows.map((r) => r.map((cell, i) => (i < r.length - 1 ? cell + ' '.repeat(widths[i] - width(cell)) : cell)).join('  '));
};

/**
 * A converter for one run. `request` (JSON text): `settings` (the settings file's record, cleaned here as
 * any page cleans it), the command line's `zone`, `unit` and `dateOrder` laid over it, `language` (the
 * locale's language tag, which the card's webview would report as its own) and `now` (epoch ms; the
 * clock when absent). Answers `{ error }` when the zone is unknown, else `{ card, line, json, lines }`:
 * the first three take one text and answer the card as lines of text, the filter's ISO 8601 line, the
 * JSON answer (`indent` spaces deep, or on one line); `card` and `json` answer null when the text holds
 * nothing the engine reads. `lines` answers a block of '\n'-separated texts, one line (or JSON) each.
 */
function orlimoConvert(requestText) {
  const request = JSON.parse(requestText);
  if (!globalThis.navigator) globalThis.navigator = { language: request.language ?? undefined };
  // The engine's local zone follows the system's, as in the pages (the page API carries it there).
  if (!globalThis.__ORLIMO__) globalThis.__ORLIMO__ = { systemZone: request.systemZone ?? null };

  const overrides = {};
  if (request.zone != null) {
    const zone = request.zone === 'auto' ? 'auto' : canonicalZone(request.zone);
    if (zone === null) return { error: `unknown time zone '${request.zone}'` };
    overrides.zone = zone;
  }
  if (Object.hasOwn(UNITS, request.unit)) overrides.numberUnit = UNITS[request.unit];
  if (Object.hasOwn(DATE_ORDERS, request.dateOrder)) overrides.dateOrder = DATE_ORDERS[request.dateOrder];
  const base = request.settings !== null && typeof request.settings === 'object' ? request.settings : {};
  const settings = cleanSettings({ ...cleanSettings(base), ...overrides });

  const now = typeof request.now === 'number' ? request.now : null;
  const home = resolveZone(settings);
  const options = { ...parseOptions(settings, null), ...(now === null ? {} : { now }) };
  const read = (text) => parse(text, options);
  const hour12 = settings.hour12;

  function card(text) {
    const r = read(text);
    if (r === null) return null;
    const c = r.candidates[r.primary];
    const d = inZone(c.ns, home, { hour12 });
    const out = [r.found || r.text, kindLine(r, c)];
    if (r.candidates.length > 1) {
      const seg = r.candidates.map((k, i) => (i === r.primary ? `[${k.short}]` : k.short));
      out.push(`Read as: ${seg.join(' ')}`);
    }
    if (c.zone && c.zone.kind === 'assumed') out.push(`No time zone in the text — read as ${cityName(c.zone.id)}`);

    const city = cityName(home);
    const off = zoneShort(d);
    const chip = off === city ? city : `${city} ${off}`;
    out.push('', d.dateFull, `${d.time}${d.frac}${hour12 ? ` ${d.ampm}` : ''}  ${chip} · ${relative(c.ns, now ?? undefined)}`);

    const zones = furtherZones(settings.extraZones, home, home, localZone()).map(({ zone, tag }) => {
      const v = inZone(c.ns, zone, { hour12 });
      const day = v.dayKey !== d.dayKey ? `${monthDay(v)} ` : '';
      return [`${cityName(zone)}${tag ? ` (${tag})` : ''}`, `${day}${v.time}${hour12 ? ` ${v.ampm}` : ''}`, zoneShort(v)];
    });
    if (zones.length) out.push('', ...table(zones));

    out.push('', ...table(listedRows(copyRows(c.ns, d)).map((row) => [row.label, row.value])));

    const notes = cardNotes(r, c);
    if (notes.length) out.push('', ...notes.map((n) => `! ${n}`));
    return out.join('\n') + '\n';
  }

  function line(text) {
    const r = read(text);
    // Only the ISO text: the whole view would ask Intl for the zone's short name on every line.
    return r === null ? '' : isoIn(r.candidates[r.primary].ns, home);
  }

  function json(text, indent = 0) {
    const r = read(text);
    if (r === null) return null;
    const c = r.candidates[r.primary];
    const rows = Object.fromEntries(copyRows(c.ns, inZone(c.ns, home, { hour12 })).map((row) => [row.id, row.value]));
    const answer = { ...r, candidates: r.candidates.map((k) => ({ ...k, ns: String(k.ns) })), zone: home, rows };
    return JSON.stringify(answer, null, indent);
  }

  // Every line a read brought, answered in one call: crossing into the engine once per line would cost
  // more than most lines take to read.
  // The answers are joined by concatenation, which JavaScriptCore keeps as a rope until the native side
  // reads it once: a join of the array cost it as much as a tenth of the filter's time.
  function lines(block, asJson) {
    let out = '';
    for (const t of block.split('\n')) out += `${asJson ? json(t) ?? 'null' : line(t)}\n`;
    return out;
  }

  return { card, line, json, lines };
}

globalThis.orlimoConvert = orlimoConvert;
