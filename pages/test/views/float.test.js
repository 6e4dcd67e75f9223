// The in-page floater and the pill in a real browser, driven with the real mouse and keyboard.
// Page state the tests keep on window between page.evaluate calls.
/* global boxOf, changes, fl, reads, selectEl */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const { open } = useHarness();

const VIEW = { width: 480, height: 640 };
const POS = 'position:absolute;margin:0;font:16px/20px monospace;white-space:nowrap';

// Timestamps placed where the placement rules show: in the middle, at the top edge, at the right
// edge and near the bottom; a text field; and a long line for the length limit.
const HTML = `
<p id="mid" style="${POS};left:40px;top:200px">at <span id="ts">1730793600</span> ok</p>
<p id="corner" style="${POS};left:2px;top:2px"><span id="tsTop">1730793600</span></p>
<p id="edge" style="${POS};left:380px;top:300px"><span id="tsRight">1730793600</span></p>
<p id="low" style="${POS};left:100px;top:600px"><span id="tsLow">1730793600</span></p>
<input id="field" style="position:absolute;left:100px;top:60px;width:200px;font:16px monospace" value="1730793600">
<p id="long" style="${POS};left:0;top:460px;font-size:2px"></p>
<p id="word" style="${POS};left:100px;top:500px"><span id="hello">hello</span></p>`;

async function openFloater(settings = {}, extra = {}) {
  const page = await open({
    html: HTML,
    viewport: VIEW,
    modules: { float: 'src/ui/float.js', sm: 'src/ui/settings-model.js' },
    ...extra,
  });
  await page.evaluate((s) => {
    window.settings = t.sm.cleanSettings(s);
    window.changes = [];
    window.fl = new t.float.Floater({
      getSettings: () => settings,
      onSettingsChange: (patch) => {
        changes.push(patch);
        settings = t.sm.cleanSettings({ ...settings, ...patch });
        fl.setSettings(settings);
      },
    });
    // The floater reads the selection on the turn after a left release, from a timer its mouseup
    // handler sets; the reads asked for and those done are counted, so a test waits until none is left.
    window.reads = { asked: 0, done: 0 };
    const onUp = fl.onUp;
    fl.onUp = (e) => {
      const plain = window.setTimeout;
      window.setTimeout = (fn, ms) => {
        reads.asked++;
        return plain(() => {
          try {
            fn();
          } finally {
            reads.done++;
          }
        }, ms);
      };
      try {
        onUp(e);
      } finally {
        window.setTimeout = plain;
      }
    };
    fl.attach();
    // Selects the whole content of an element, as a drag across it would.
    window.selectEl = (id) => {
      const r = document.createRange();
      r.selectNodeContents(document.getElementById(id));
      getSelection().removeAllRanges();
      getSelection().addRange(r);
    };
    window.boxOf = (id) => {
      const r = document.createRange();
      r.selectNodeContents(document.getElementById(id));
      const b = r.getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom };
    };
    window.state = () => {
      const at = (el) => {
        if (el.style.display === 'none') return null;
        const b = el.getBoundingClientRect();
        return { left: b.left, top: b.top, width: b.width, height: b.height };
      };
      return { pill: at(fl.pill), card: at(fl.card.host) };
    };
  }, settings);
  return page;
}

// Until the floater has read the selection after every release it took.
const settle = (page) => page.waitForFunction(() => reads.done === reads.asked);
const state = async (page) => {
  await settle(page);
  return page.evaluate(() => state());
};

// A double-click selects the word under the pointer and ends with a left release.
async function dblclickEl(page, id, modifiers) {
  const b = await page.locator(`#${id}`).boundingBox();
  if (modifiers) await page.keyboard.down(modifiers);
  await page.mouse.dblclick(b.x + b.width / 2, b.y + b.height / 2);
  if (modifiers) await page.keyboard.up(modifiers);
}

test('pill 4 px right of the selection and 32 px above it, clamped 8 px from the edges; a click opens the card below', async () => {
  const page = await openFloater({ trigger: 'button' });
  await dblclickEl(page, 'ts');
  const box = await page.evaluate(() => boxOf('ts'));
  let s = await state(page);
  assert.equal(s.card, null);
  assert.deepEqual(s.pill, { left: box.right + 4, top: box.top - 32, width: 28, height: 28 });

  await page.mouse.click(s.pill.left + 14, s.pill.top + 14);
  s = await state(page);
  assert.equal(s.pill, null);
  assert.equal(s.card.left, box.left);
  assert.equal(s.card.top, box.bottom + 8);
  assert.equal(s.card.width, 372);
  assert.equal(await page.locator('.src-kind').textContent(), 'Unix seconds · 10 digits');

  // At the top edge the pill is held 8 px down; at the right edge 8 px in.
  await page.mouse.click(5, 630); // a press elsewhere hides everything first
  await dblclickEl(page, 'tsTop');
  s = await state(page);
  assert.equal(s.pill.top, 8);
  await dblclickEl(page, 'tsRight');
  s = await state(page);
  assert.equal(s.pill.left, VIEW.width - 28 - 8);
});

test('a selection inside a shadow tree is measured through its composed range', async () => {
  const page = await openFloater({ trigger: 'button' });
  await page.evaluate(() => {
    const host = document.createElement('div');
    host.style.cssText = 'position:absolute;left:20px;top:540px;width:400px';
    document.body.append(host);
    host.attachShadow({ mode: 'open' }).innerHTML =
      '<p style="margin:0;font:16px/20px monospace">sent at <span id="w">1730793600</span> ok</p>';
  });
  const w = await page.locator('#w').boundingBox(); // the locator reaches into the shadow tree
  await page.mouse.dblclick(w.x + w.width / 2, w.y + 5);
  const s = await state(page);
  // The page's own range collapses at the shadow host; the pill still sits at the word, not the host.
  assert.equal(s.pill.left, w.x + w.width + 4);
  assert.equal(s.pill.top, w.y - 32);
});

test('the card opens above a selection near the bottom when it fits there, else as low as the window lets it', async () => {
  const page = await openFloater({ trigger: 'instant' });
  await dblclickEl(page, 'tsLow');
  const box = await page.evaluate(() => boxOf('tsLow'));
  const s = await state(page);
  assert.equal(s.pill, null);
  assert.equal(s.card.top, box.top - 8 - s.card.height);
  assert.ok(s.card.top + s.card.height <= box.top);

  // Room neither below nor above the selection: the card ends 8 px above the window's bottom, over the
  // selection, rather than running past the bottom; in a window shorter than the card, 8 px from the top.
  for (const height of [Math.round(s.card.height) + 100, Math.round(s.card.height) - 60]) {
    await page.setViewportSize({ width: 480, height });
    await page.mouse.click(5, 5);
    await dblclickEl(page, 'ts');
    const b = await page.evaluate(() => boxOf('ts'));
    const got = await state(page);
    assert.ok(b.bottom + 8 + got.card.height > height && b.top - 8 - got.card.height < 8, `no room at ${height}`);
    assert.equal(got.card.top, Math.max(8, height - 8 - got.card.height), `window ${height} px tall`);
  }
});

test('a card that grows after it opened is placed again from its selection and stays in the window', async () => {
  const page = await openFloater({ trigger: 'instant' });
  await dblclickEl(page, 'ts');
  const before = await state(page);
  const box = await page.evaluate(() => boxOf('ts'));
  assert.equal(before.card.top, box.bottom + 8);
  await page.locator('orlimo-card .more').click();
  await page.waitForFunction(() => fl.card.host.getBoundingClientRect().bottom <= innerHeight - 8);
  const after = await state(page);
  assert.ok(after.card.height > before.card.height + 50, 'the rows were added');
  assert.equal(after.card.top, VIEW.height - 8 - after.card.height);
  assert.equal(after.card.left, before.card.left);
});

test('300 characters are read, 301 are not', async () => {
  const page = await openFloater({ trigger: 'instant' });
  const got = await page.evaluate(() => {
    const long = document.getElementById('long');
    const out = {};
    for (const n of [300, 301]) {
      long.textContent = `  1730793600 ${'x'.repeat(n - 11)}  `; // trimmed to n characters
      selectEl('long');
      fl.hide();
      out[n] = { answer: fl.showSelection(), shown: fl.card.host.style.display !== 'none' };
    }
    return out;
  });
  assert.deepEqual(got[300], { answer: true, shown: true });
  assert.deepEqual(got[301], { answer: false, shown: false });
});

test('a selection inside a text field is ignored unless forced', async () => {
  const page = await openFloater({ trigger: 'instant' });
  await dblclickEl(page, 'field');
  assert.equal(await page.evaluate(() => getSelection().toString()), '1730793600');
  let s = await state(page);
  assert.deepEqual(s, { pill: null, card: null });

  // Forced, the card opens under the field: the range itself has no rectangle there.
  assert.equal(await page.evaluate(() => fl.showSelection()), true);
  s = await state(page);
  const field = await page.locator('#field').boundingBox();
  assert.equal(s.card.top, field.y + field.height + 8);
  assert.equal(s.card.left, field.x);

  // The same goes for an editable element.
  await page.evaluate(() => document.getElementById('mid').setAttribute('contenteditable', ''));
  await page.mouse.click(5, 630);
  await dblclickEl(page, 'ts');
  assert.deepEqual(await state(page), { pill: null, card: null });
});

test('a right-button release does nothing; a left one does', async () => {
  const page = await openFloater({ trigger: 'instant' });
  await page.evaluate(() => selectEl('ts'));
  const b = await page.locator('#ts').boundingBox();
  await page.mouse.move(b.x + 4, b.y + 4);
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  assert.deepEqual(await state(page), { pill: null, card: null });
  await page.evaluate(() => selectEl('ts'));
  await page.mouse.move(b.x + 4, b.y + 4);
  await page.mouse.down();
  await page.evaluate(() => selectEl('ts')); // the press collapsed it; the drag would have made it again
  await page.mouse.up();
  assert.notEqual((await state(page)).card, null);
});

test('with trigger "modifier" only an Alt release opens the card, and never the pill', async () => {
  const page = await openFloater({ trigger: 'modifier' });
  await dblclickEl(page, 'ts');
  assert.deepEqual(await state(page), { pill: null, card: null });
  await dblclickEl(page, 'ts', 'Alt');
  const s = await state(page);
  assert.equal(s.pill, null);
  assert.notEqual(s.card, null);
});

test('a press on the card or the pill keeps them; a press elsewhere or Escape hides', async () => {
  const page = await openFloater({ trigger: 'button' });
  await dblclickEl(page, 'ts');
  let s = await state(page);
  await page.mouse.move(s.pill.left + 14, s.pill.top + 14);
  await page.mouse.down();
  assert.notEqual((await state(page)).pill, null);
  await page.mouse.up();
  s = await state(page);
  assert.notEqual(s.card, null); // that was a click: the card is open

  await page.mouse.click(s.card.left + 200, s.card.top + 20); // inside the card's header
  assert.notEqual((await state(page)).card, null);
  await page.mouse.click(5, 630);
  assert.deepEqual(await state(page), { pill: null, card: null });

  await page.evaluate(() => { selectEl('ts'); fl.showSelection(); });
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(page), { pill: null, card: null });
});

test('Escape in the card\'s zone picker closes only the picker', async () => {
  const page = await openFloater({ trigger: 'instant' });
  await dblclickEl(page, 'ts');
  await page.locator('.zchip').click();
  await page.locator('.et-picker-search input').focus();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.et-picker').count(), 0);
  assert.notEqual((await state(page)).card, null);
  await page.locator('.zchip').focus();
  await page.keyboard.press('Escape');
  assert.equal((await state(page)).card, null);
});

test('showSelection on text the engine cannot read opens "Nothing to convert" and answers false', async () => {
  const page = await openFloater({ trigger: 'button' });
  await dblclickEl(page, 'hello');
  assert.deepEqual(await state(page), { pill: null, card: null });
  assert.equal(await page.evaluate(() => fl.showSelection()), false);
  const s = await state(page);
  assert.equal(s.pill, null);
  assert.notEqual(s.card, null);
  assert.match(await page.locator('.empty').textContent(), /^Nothing to convert/);
});

test('the pill follows the system colour scheme and carries its label', async () => {
  const page = await openFloater({ trigger: 'button', theme: 'light' }, { colorScheme: 'dark' });
  await dblclickEl(page, 'ts');
  await settle(page);
  const pill = page.locator('orlimo-pill button');
  assert.equal(await pill.getAttribute('aria-label'), 'Convert with Orlimo');
  assert.equal(await page.evaluate(() => fl.pill.hasAttribute('data-theme')), false);
  const bg = await pill.evaluate((b) => getComputedStyle(b).backgroundColor);
  assert.equal(bg, 'rgb(50, 51, 53)'); // the dark raised surface, whatever the card's theme
});
