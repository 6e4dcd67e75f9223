import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULTS, cleanSettings, resolveZone, resolveDateOrder, parseOptions } from '../../src/ui/settings-model.js';
import { localZone } from '../../src/engine/zones.js';

const defaults = () => JSON.parse(JSON.stringify(DEFAULTS));

test('anything that is not a record gives the defaults', () => {
  for (const input of [undefined, null, {}, [], 'zone', 42, true]) {
    assert.deepEqual(cleanSettings(input), defaults(), String(input));
  }
});

test('each key is taken only when it passes its test', () => {
  const CASES = [
    // given, the keys that should differ from the defaults
    [{ zone: 'Mars/Base' }, {}],
    [{ zone: 42 }, {}],
    [{ zone: 'auto' }, {}],
    [{ zone: 'AUTO' }, {}],
    [{ zone: ' Europe/Paris ' }, { zone: 'Europe/Paris' }],
    [{ zone: 'asia/tokyo' }, { zone: 'Asia/Tokyo' }],
    [{ zone: 'Etc/UTC' }, { zone: 'UTC' }],
    [{ extraZones: ['UTC', 'Etc/UTC', 'Asia/Tokyo', 'bogus', 'Europe/Paris', 'America/New_York', 'Asia/Shanghai'] },
      { extraZones: ['UTC', 'Asia/Tokyo', 'Europe/Paris', 'America/New_York'] }],
    [{ extraZones: 'UTC' }, {}],
    [{ extraZones: [] }, { extraZones: [] }],
    [{ extraZones: [null, 7, {}, 'asia/kolkata'] }, { extraZones: ['Asia/Kolkata'] }],
    [{ hour12: 'true' }, {}],
    [{ hour12: true, moreFormats: true, inBrowsers: true }, { hour12: true, moreFormats: true, inBrowsers: true }],
    [{ numberUnit: 'µs' }, {}],
    [{ numberUnit: 'us' }, { numberUnit: 'us' }],
    [{ dateOrder: 'dmy' }, {}],
    [{ dateOrder: 'DMY' }, { dateOrder: 'DMY' }],
    [{ trigger: 'Instant' }, {}],
    [{ trigger: 'modifier' }, { trigger: 'modifier' }],
    [{ theme: 'dark' }, { theme: 'dark' }],
    [{ theme: ['dark'] }, {}],
  ];
  for (const [input, changed] of CASES) {
    assert.deepEqual(cleanSettings(input), { ...defaults(), ...changed }, JSON.stringify(input));
  }
});

test('a stray key is dropped and DEFAULTS never changes', () => {
  const a = cleanSettings({ extra: 1, toString: 'x' });
  assert.deepEqual(Object.keys(a).sort(), Object.keys(DEFAULTS).sort());
  const b = cleanSettings(null);
  a.extraZones.push('Asia/Tokyo');
  assert.deepEqual(b.extraZones, ['UTC']);
  assert.deepEqual(DEFAULTS.extraZones, ['UTC']);
  assert.ok(Object.isFrozen(DEFAULTS) && Object.isFrozen(DEFAULTS.extraZones));
  // A cleaned record is a fixed point.
  const full = cleanSettings({ zone: 'Asia/Tokyo', extraZones: ['Europe/Paris'], hour12: true, theme: 'light' });
  assert.deepEqual(cleanSettings(full), full);
});

test('resolveDateOrder: a set order wins; "auto" reads month first only for US, PH, CA and bare English', () => {
  const CASES = [
    ['MDY', 'de-DE', 'MDY'],
    ['DMY', 'en-US', 'DMY'],
    ['auto', 'en-US', 'MDY'],
    ['auto', 'EN-ca', 'MDY'],
    ['auto', 'en-PH', 'MDY'],
    ['auto', 'en', 'MDY'],
    ['auto', 'en-GB', 'DMY'],
    ['auto', 'zh-CN', 'DMY'],
    ['auto', 'fr-CA', 'DMY'],
    ['auto', 'en-US-x-foo', 'DMY'],
    ['auto', null, 'MDY'],
  ];
  for (const [dateOrder, lang, want] of CASES) {
    assert.equal(resolveDateOrder({ ...defaults(), dateOrder }, lang), want, `${dateOrder} ${lang}`);
  }
});

test('resolveZone and parseOptions: "auto" is this computer; a source zone wins', () => {
  const s = cleanSettings({ zone: 'Asia/Tokyo', numberUnit: 'ms', dateOrder: 'DMY' });
  assert.equal(resolveZone(cleanSettings({})), localZone());
  assert.equal(resolveZone(s), 'Asia/Tokyo');
  assert.deepEqual(parseOptions(s), { zone: 'Asia/Tokyo', dateOrder: 'DMY', numberUnit: 'ms' });
  assert.deepEqual(parseOptions(s, 'Europe/Paris'), { zone: 'Europe/Paris', dateOrder: 'DMY', numberUnit: 'ms' });
  assert.equal(parseOptions(cleanSettings({})).zone, localZone());
});
