// What the result card says, apart from how it is drawn: the kind line, the zone chip's short name, the
// further zones with their tags, the main copy rows and the notes. Pure, so that the card in a window and
// `orlimo convert` in a terminal say the same words from one place.
import { isUtc } from '../engine/zones.js';

const MAIN_ROWS = ['s', 'ms', 'iso-utc', 'iso'];
const FINE = ['us', 'ns'];

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

/** The words after the source text: how the text was read, joined with middle dots. */
export function kindLine(result, c) {
  const parts = [];
  if (result.found) parts.push('Found in selection');
  parts.push(c.label);
  if (c.detail) parts.push(c.detail);
  const z = c.zone;
  if (z && z.kind === 'fixed') parts.push(z.label);
  else if (z && z.kind === 'iana') parts.push(z.id);
  else if (z && z.kind === 'assumed') parts.push('no time zone');
  return parts.join(' · ');
}

/** The zone's short name when it has a real one, else its offset label: "EST", "UTC+8". */
export const zoneShort = (v) => (v.abbr && v.abbr !== 'UTC' ? v.abbr : v.gmt);

/** "Nov 5" from the zone view's "Nov 5, 13:30:00". */
export const monthDay = (v) => v.short.slice(0, v.short.indexOf(','));

/**
 * The further zones under the main time: the extra zones, the default zone and the computer's zone, in
 * that order, once each and without the display zone; each with its tag ("this computer", "default", "").
 */
export function furtherZones(extraZones, displayZone, home, here) {
  const list = [];
  for (const z of [...extraZones, home, here]) if (z !== displayZone && !list.includes(z)) list.push(z);
  return list.map((zone) => ({
    zone,
    tag: zone === here && !isUtc(zone) ? 'this computer' : zone === home ? 'default' : '',
  }));
}

/** The ids of the copy rows shown without "more formats": the fine units join when the reading is that fine. */
export function mainRowIds(c) {
  return FINE.includes(c.id) || FINE.includes(c.precision) ? [...MAIN_ROWS, ...FINE] : MAIN_ROWS;
}

/**
 * The copy rows to list: a row with the label and value of an earlier one is left out. In the zone UTC
 * the display zone's ISO row is the UTC one again, and two equal rows read as a fault.
 */
export function listedRows(rows) {
  return rows.filter((row, i) => !rows.slice(0, i).some((r) => r.label === row.label && r.value === row.value));
}

/** The reading's notes, then the count of further timestamps found beside it. */
export function cardNotes(result, c) {
  const notes = [...(c.notes || [])];
  if (result.more) notes.push(`${plural(result.more, 'more time', 'more times')} in the selection — select just one to see it`);
  return notes;
}
