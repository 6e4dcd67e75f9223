import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tokensCss, icon, ICONS, UI_CSS, PICKER_CSS } from '../../src/ui/ui-css.js';
import { BASE, LIGHT, DARK } from '../../src/ui/gen/tokens.js';

const names = (decls) => decls.match(/--fw-[a-z0-9-]+(?=:)/g);

test('the token sets: 41 base, and light and dark with the same 28 names in the same order', () => {
  assert.equal(names(BASE).length, 41);
  assert.equal(names(LIGHT).length, 28);
  assert.deepEqual(names(DARK), names(LIGHT));
  assert.ok(BASE.startsWith('--fw-neutral-0:#FFFFFF;--fw-neutral-25:#FAFBFE;'));
  assert.ok(BASE.includes('--fw-font-mono:ui-monospace, "SF Mono", "JetBrains Mono", Menlo, Consolas, "Liberation Mono", monospace;'));
  assert.ok(LIGHT.includes('--fw-accent:#B95E01;') && DARK.includes('--fw-accent:#F48C3A;'));
  assert.ok(DARK.endsWith('--fw-shadow-icon:0 6px 18px rgba(0, 0, 0, 0.5);'));
});

test('tokensCss writes four rules, with ":host(…)" conditions for a shadow root', () => {
  const CASES = [
    [':root', [':root{', ':root:not([data-theme="light"]){', ':root[data-theme="dark"]{', ':root[data-theme="light"]{']],
    [':host', [':host{', ':host(:not([data-theme="light"])){', ':host([data-theme="dark"]){', ':host([data-theme="light"]){']],
    ['.et-scope', ['.et-scope{', '.et-scope:not([data-theme="light"]){', '.et-scope[data-theme="dark"]{', '.et-scope[data-theme="light"]{']],
  ];
  for (const [scope, [plain, media, dark, light]] of CASES) {
    assert.equal(tokensCss(scope),
      `${plain}color-scheme:light dark;${BASE}${LIGHT}}` +
      `@media (prefers-color-scheme: dark){${media}${DARK}}}` +
      `${dark}${DARK}}${light}${LIGHT}}`, scope);
  }
  assert.equal(tokensCss(), tokensCss(':root'));
});

test('icon fills in the size and the gradient ids', () => {
  const svg = icon(48, 'dw');
  assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="48" height="48" viewBox="0 0 24 24" aria-hidden="true">/);
  assert.ok(svg.includes('id="dw-f"') && svg.includes('id="dw-g"'));
  assert.ok(svg.includes('fill="url(#dw-f)"') && svg.includes('fill="url(#dw-g)"'));
  assert.ok(!/ID|SIZE/.test(svg));
  assert.equal(svg.match(/<path d="M24\.000 12\.000L/g).length, 2);
  assert.equal(icon(), icon(24, 'et'));
  assert.ok(icon().includes('id="et-f"'));
});

test('ICONS: the seven outline icons in the text colour', () => {
  const CASES = [
    ['close', 14, '0 0 16 16', '1.7'],
    ['gear', 16, '0 0 20 20', '1.5'],
    ['chevron', 10, '0 0 10 10', '1.6'],
    ['check', 12, '0 0 12 12', '1.8'],
    ['warn', 13, '0 0 16 16', '1.6'],
    ['back', 14, '0 0 16 16', '1.7'],
    ['plus', 12, '0 0 12 12', '1.7'],
  ];
  assert.deepEqual(Object.keys(ICONS).sort(), CASES.map(([k]) => k).sort());
  for (const [key, size, box, width] of CASES) {
    assert.ok(ICONS[key].startsWith(`<svg width="${size}" height="${size}" viewBox="${box}" fill="none" stroke="currentColor" stroke-width="${width}"`), key);
  }
  assert.ok(ICONS.gear.includes('<path d="M8.19 4.07L') && ICONS.gear.includes('<circle cx="10" cy="10" r="2.5"/>'));
});

test('UI_CSS ends with the picker styles', () => {
  assert.ok(UI_CSS.endsWith(PICKER_CSS));
  for (const cls of ['et-muted', 'et-seg', 'et-select', 'et-chips', 'et-chip-add', 'et-set-picker', 'et-pop-ft', 'et-ib',
    'et-now-lbl', 'et-input', 'et-hints', 'et-link', 'et-avatar', 'et-sync', 'et-account', 'et-btn-ink', 'et-row-btns']) {
    assert.ok(UI_CSS.includes(`.${cls}`), cls);
  }
});
