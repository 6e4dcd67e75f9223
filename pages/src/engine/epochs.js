// Counts from epochs other than Unix time that people select as bare numbers: .NET ticks, Windows
// FILETIME, WebKit/Chrome time and Excel serial dates. A number in the range where one of these
// lands between 1990 and 2100 fits it better than Unix time, which there lands in 1970, 1990 or
// the 24th century; it is offered as a named reading, never confident on its own, and the Unix
// readings of it lose their confidence.
import { civilFromDays } from './calendar.js';
import { makeFields, dateCandidate, plausible } from './fields.js';

// 100-nanosecond ticks from 0001-01-01 (DateTime.Ticks) and from 1601-01-01 (FILETIME) to 1970-01-01.
const DOTNET_UNIX_TICKS = 621355968000000000n;
const FILETIME_UNIX_TICKS = 116444736000000000n;
// Microseconds from 1601-01-01 to 1970-01-01 (WebKit's and Chrome's base::Time).
const WEBKIT_UNIX_US = 11644473600000000n;
// Days from Excel's day 0 (1899-12-30 in the 1900 date system, past its fictitious 1900-02-29) to 1970-01-01.
const EXCEL_UNIX_DAYS = 25569;

const count = (id, short, label, precision, ns) => ({
  id, short, label, ns, zone: null, precision, notes: [], confident: false,
});

// [significant digits, reading]; the digit count keeps each to the one span where it is plausible.
const COUNTS = [
  [18, (n) => count('dotnet', 'ticks', '.NET ticks', 'ns', (n - DOTNET_UNIX_TICKS) * 100n)],
  [18, (n) => count('filetime', 'FILETIME', 'Windows FILETIME', 'ns', (n - FILETIME_UNIX_TICKS) * 100n)],
  [17, (n) => count('webkit', 'WebKit', 'WebKit/Chrome time', 'us', (n - WEBKIT_UNIX_US) * 1000n)],
];

const NO_ZONE = { offsetSec: null, notes: [] };
const EXCEL_DIGITS = 5;
const DAY_MS = 86400000;

/**
 * An Excel serial date: days since 1899-12-30, a fraction the time of day, as wall time in the source
 * zone (a spreadsheet cell has none). Only five-digit day counts: 32874 is 1990-01-01, 73050 2099-12-31.
 */
function excelDate(int, frac, opts) {
  const days = Number(int);
  const msOfDay = frac === undefined ? 0 : Math.round(Number(`0.${frac.slice(0, 12)}`) * DAY_MS);
  const at = days - EXCEL_UNIX_DAYS + Math.floor(msOfDay / DAY_MS);
  const rem = msOfDay % DAY_MS;
  const { year, month, day } = civilFromDays(at);
  const time = frac === undefined
    ? undefined
    : [String(Math.floor(rem / 3600000)), String(Math.floor(rem / 60000) % 60), String(Math.floor(rem / 1000) % 60),
      rem % 1000 === 0 ? undefined : String(rem % 1000).padStart(3, '0'), undefined];
  const c = dateCandidate(makeFields(year, month, day, time), NO_ZONE, opts,
    { id: 'excel', short: 'Excel', label: 'Excel serial date' });
  if (c === null || !plausible(c.ns)) return null;
  c.confident = false;
  return c;
}

/**
 * The readings of an unsigned number from another well-known epoch that land in the plausible
 * window; `digits` counts its significant digits. Empty when none fits.
 */
export function otherEpochs(int, frac, digits, opts) {
  if (digits === EXCEL_DIGITS) {
    const c = excelDate(int, frac, opts);
    return c === null ? [] : [c];
  }
  if (frac !== undefined) return [];
  const out = [];
  // By index: every number read asks, and JavaScriptCore destructures each entry through its iterator.
  for (let i = 0; i < COUNTS.length; i++) {
    if (COUNTS[i][0] !== digits) continue;
    const c = COUNTS[i][1](BigInt(int));
    if (plausible(c.ns)) out.push(c);
  }
  return out;
}
