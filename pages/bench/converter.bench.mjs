// The popup's content in headless Chromium: mounting the converter (markup, the card's first show and the
// layout) and switching between its two views, as medians; then a hidden-document run that counts the
// "Now" box's ticks, which must be 0. ORLIMO_BENCH_HIDDEN_S sets that run's length in seconds (default 60).
// Figures only.
import { launch } from '../test/views/lib/harness.js';
import { openConverter, setHidden } from '../test/views/lib/popup-page.js';

const HIDDEN_S = Number(process.env.ORLIMO_BENCH_HIDDEN_S || 60);
const SETTINGS = { zone: 'Asia/Shanghai', extraZones: ['UTC', 'America/New_York', 'Asia/Tokyo', 'Europe/London'] };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const harness = await launch();
try {
  const page = await openConverter(harness, { settings: SETTINGS, account: { signedIn: true, name: 'Mei', email: 'mei@example.com' } });
  const rows = await page.evaluate(() => {
    // A container of its own: the page's converter in #root keeps running for the hidden-document run.
    const box = document.createElement('div');
    document.body.append(box);
    const time = (f) => {
      const t0 = performance.now();
      f();
      box.getBoundingClientRect(); // the layout the window needs before it can paint
      document.body.offsetHeight;
      return performance.now() - t0;
    };
    const summary = (what, times) => {
      times.sort((a, b) => a - b);
      return { what, median: times[times.length >> 1], worst: times[times.length - 1] };
    };
    const opts = {
      getSettings: () => window.settings,
      changeSettings() {},
      account: { get: () => ({ signedIn: true, name: 'Mei', email: 'mei@example.com' }), signIn() {}, signOut() {}, manage() {} },
      version: '0.1.2',
    };
    let c = null;
    const mount = (view) => () => {
      c?.destroy();
      c = t.conv.mountConverter(box, { ...opts, view });
    };
    const click = (sel) => () => box.querySelector(sel).click();
    for (let i = 0; i < 20; i++) mount('main')(); // warm caches and the JIT
    const out = [];
    for (const view of ['main', 'settings']) {
      out.push(summary(`mount, ${view} view`, Array.from({ length: 100 }, () => time(mount(view)))));
    }
    mount('main')();
    const there = [];
    const back = [];
    for (let i = 0; i < 100; i++) {
      there.push(time(click('.et-ib[data-act="settings"]')));
      back.push(time(click('[data-act="back"]')));
    }
    out.push(summary('switch main → settings', there), summary('switch settings → main', back));
    c.destroy();
    box.remove();
    return out;
  });
  for (const { what, median, worst } of rows) {
    console.log(`${what.padEnd(40)} median ${median.toFixed(3)} ms   worst ${worst.toFixed(3)} ms`);
  }

  // The page's own converter (mounted by openConverter) counts its ticks in window.ticks.
  await page.evaluate(() => { window.ticks = 0; });
  await sleep(1000);
  const visible = await page.evaluate(() => window.ticks);
  await setHidden(page, true);
  await page.evaluate(() => { window.ticks = 0; });
  await sleep(HIDDEN_S * 1000);
  const hidden = await page.evaluate(() => window.ticks);
  console.log(`${'"Now" ticks, document visible for 1 s'.padEnd(40)} ${visible}`);
  console.log(`${`"Now" ticks, document hidden for ${HIDDEN_S} s`.padEnd(40)} ${hidden} (must be 0)`);
} finally {
  await harness.close();
}
