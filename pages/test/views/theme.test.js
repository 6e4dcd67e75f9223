// Theming in a real browser: data-theme forces a set whatever the system prefers; without it the tokens
// follow the system's colour scheme. Pages scope the tokens to :root, shadow components to :host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const h = useHarness();
const LIGHT_BG = '#FAFBFE';
const DARK_BG = '#090A0C';

// The page's root and a shadow host, both with their own tokens; reports what each resolves to.
async function themed(page, theme) {
  return page.evaluate((theme) => {
    const style = document.createElement('style');
    style.textContent = t.css.tokensCss(':root');
    document.head.append(style);
    const host = document.createElement('div');
    document.body.append(host);
    const shadow = host.attachShadow({ mode: 'open' });
    shadow.innerHTML = `<style>${t.css.tokensCss(':host')}</style><p>x</p>`;
    for (const el of [document.documentElement, host]) if (theme) el.setAttribute('data-theme', theme);
    const read = (el) => {
      const cs = getComputedStyle(el);
      return { bg: cs.getPropertyValue('--fw-bg').trim(), scheme: cs.colorScheme, radius: cs.getPropertyValue('--fw-radius-md').trim() };
    };
    return { root: read(document.documentElement), host: read(host) };
  }, theme);
}

test('data-theme forces a set; without it the system colour scheme decides', async () => {
  const CASES = [
    // system preference, data-theme, expected background
    ['dark', 'light', LIGHT_BG],
    ['dark', null, DARK_BG],
    ['dark', 'dark', DARK_BG],
    ['light', null, LIGHT_BG],
    ['light', 'dark', DARK_BG],
    ['light', 'light', LIGHT_BG],
  ];
  for (const [colorScheme, theme, bg] of CASES) {
    const page = await h.open({ modules: { css: 'src/ui/ui-css.js' }, colorScheme });
    const got = await themed(page, theme);
    const want = { bg, scheme: 'light dark', radius: '14px' };
    assert.deepEqual(got, { root: want, host: want }, `${colorScheme} system, data-theme ${theme}`);
    await page.context().close();
  }
});

test('a page without data-theme follows the system when it changes', async () => {
  const page = await h.open({ modules: { css: 'src/ui/ui-css.js' }, colorScheme: 'light' });
  await themed(page, null);
  const bg = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--fw-bg').trim());
  assert.equal(await bg(), LIGHT_BG);
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.equal(await bg(), DARK_BG);
});
