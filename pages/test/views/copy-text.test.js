// copyText in a real browser: the copy hook's answer is final; without it the async clipboard, then the
// hidden textarea, which must never stay in the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './lib/harness.js';

const h = useHarness();
const CLIPBOARD = ['clipboard-read', 'clipboard-write'];
const modules = { dom: 'src/ui/dom.js' };

// Runs copyText in the page and reports what happened around it: textareas added (and where), the
// selection seen by the "copy" command, and textareas left behind.
async function copyIn(page, { text, hook, shadow = false }) {
  return page.evaluate(async ({ text, hook, shadow }) => {
    const calls = [];
    if (hook !== undefined) window.__ORLIMO_COPY__ = async (t) => { calls.push(t); return hook; };
    let root = document;
    if (shadow) {
      const host = document.createElement('div');
      document.body.append(host);
      root = host.attachShadow({ mode: 'open' });
    }
    const added = [];
    const watch = (target) => new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.nodeName === 'TEXTAREA') added.push(r.target === root ? 'root' : r.target.nodeName);
    }).observe(target, { childList: true, subtree: true });
    watch(document);
    if (shadow) watch(root);
    let copied = null;
    document.addEventListener('copy', () => {
      const ta = (shadow ? root : document).querySelector('textarea');
      copied = ta ? ta.value.slice(ta.selectionStart, ta.selectionEnd) : getSelection().toString();
    });
    const answer = await t.dom.copyText(text, shadow ? root : undefined);
    await new Promise((r) => setTimeout(r, 0)); // let the observers report
    const left = document.querySelectorAll('textarea').length + (shadow ? root.querySelectorAll('textarea').length : 0);
    return { answer, calls, added, copied, left };
  }, { text, hook, shadow });
}

test('the copy hook answers alone: false means false, and no other way is tried', async () => {
  const page = await h.open({ modules, permissions: CLIPBOARD });
  await page.evaluate(() => navigator.clipboard.writeText('before'));
  const r = await copyIn(page, { text: 'x', hook: false });
  assert.deepEqual(r, { answer: false, calls: ['x'], added: [], copied: null, left: 0 });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'before');
});

test('the copy hook answering true gives true; a hook that throws gives false', async () => {
  const page = await h.open({ modules, permissions: CLIPBOARD });
  const r = await copyIn(page, { text: '1730793600', hook: true });
  assert.equal(r.answer, true);
  assert.deepEqual(r.calls, ['1730793600']);
  const thrown = await page.evaluate(() => {
    window.__ORLIMO_COPY__ = () => Promise.reject(new Error('no clipboard'));
    return t.dom.copyText('y');
  });
  assert.equal(thrown, false);
});

test('without the hook the async clipboard takes the text', async () => {
  const page = await h.open({ modules, permissions: CLIPBOARD });
  const r = await copyIn(page, { text: '2024-11-05T08:00:00Z' });
  assert.equal(r.answer, true);
  assert.deepEqual(r.added, []);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '2024-11-05T08:00:00Z');
});

test('when the clipboard refuses or is missing, the hidden textarea copies and leaves nothing', async () => {
  const CASES = [
    // name, page options, in a shadow root, where the textarea goes
    ['clipboard permission refused', {}, false, 'BODY'],
    ['no clipboard interface (not a secure context)', { secure: false }, false, 'BODY'],
    ['inside a shadow root', { secure: false }, true, 'root'],
  ];
  for (const [name, opts, shadow, parent] of CASES) {
    const page = await h.open({ modules, ...opts });
    const r = await copyIn(page, { text: 'Tue, 05 Nov 2024 08:00:00 +0000', shadow });
    assert.deepEqual(r, {
      answer: true, calls: [], added: [parent], copied: 'Tue, 05 Nov 2024 08:00:00 +0000', left: 0,
    }, name);
    assert.deepEqual(page.errors, [], name);
  }
});
