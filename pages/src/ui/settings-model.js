// The settings record: its keys and defaults, the one gate every record passes through, and what the
// views derive from it. Pure: node loads it for tests.
import { canonicalZone, localZone } from '../engine/zones.js';

export const DEFAULTS = Object.freeze({
  zone: 'auto',
  extraZones: Object.freeze(['UTC']),
  hour12: false,
  numberUnit: 'auto',
  dateOrder: 'auto',
  trigger: 'button',
  theme: 'auto',
  moreFormats: false,
  inBrowsers: false,
});

/** How many further zones a record keeps. */
export const MAX_EXTRA_ZONES = 4;
const BOOLEAN_KEYS = ['hour12', 'moreFormats', 'inBrowsers'];
const CHOICES = {
  numberUnit: ['auto', 's', 'ms', 'us', 'ns'],
  dateOrder: ['auto', 'MDY', 'DMY'],
  trigger: ['button', 'instant', 'modifier'],
  theme: ['auto', 'light', 'dark'],
};

/** A complete, valid record from anything: unknown keys are dropped, bad values fall back to the default. */
export function cleanSettings(s) {
  const out = { ...DEFAULTS, extraZones: [...DEFAULTS.extraZones] };
  if (typeof s !== 'object' || s === null || Array.isArray(s)) return out;

  if (s.zone === 'auto') out.zone = 'auto';
  else {
    const zone = canonicalZone(s.zone);
    if (zone) out.zone = zone;
  }

  if (Array.isArray(s.extraZones)) {
    const zones = [];
    for (const z of s.extraZones) {
      const zone = canonicalZone(z);
      if (zone && !zones.includes(zone)) zones.push(zone);
      if (zones.length === MAX_EXTRA_ZONES) break;
    }
    out.extraZones = zones;
  }

  for (const key of BOOLEAN_KEYS) if (typeof s[key] === 'boolean') out[key] = s[key];
  for (const [key, allowed] of Object.entries(CHOICES)) if (allowed.includes(s[key])) out[key] = s[key];
  return out;
}

/** The zone results are shown in: the computer's zone for "auto". */
export function resolveZone(s) {
  return s.zone === 'auto' ? localZone() : s.zone;
}

// With LANG=C the webview reports "C" as its language; such a value is no language tag and counts as none.
function pageLanguage() {
  const lang = globalThis.navigator?.language;
  if (typeof lang !== 'string' || /^(c|posix)$/i.test(lang)) return null;
  try {
    Intl.getCanonicalLocales(lang);
    return lang;
  } catch {
    return null;
  }
}

/** "MDY" or "DMY"; "auto" follows the page's language (month first only for US, Philippine, Canadian and bare English). */
export function resolveDateOrder(s, lang = pageLanguage()) {
  if (s.dateOrder === 'MDY' || s.dateOrder === 'DMY') return s.dateOrder;
  return /^en-(US|PH|CA)$|^en$/i.test(lang || 'en-US') ? 'MDY' : 'DMY';
}

/** The options for the engine's parse; a source zone chosen on the card wins over the settings. */
export function parseOptions(s, sourceZone) {
  return {
    zone: sourceZone || resolveZone(s),
    dateOrder: resolveDateOrder(s),
    numberUnit: s.numberUnit,
  };
}
