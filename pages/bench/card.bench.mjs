// Time of one `card.show` in headless Chromium: parse, markup and the layout that the card page measures
// before it asks for placement (the part of a selection's road that runs in the page). Also a render
// alone (a reading switch or a copy mark) and the floater's whole fromSelection. Figures only.
import { launch } from '../test/views/lib/harness.js';

const TEXTS = [
  '1730793600',
  '2024-11-05 16:00:00',
  '05/11/2024',
  'time=2024-11-05T08:00:00.123Z level=info 1730793700',
  '2024-11-05T08:00:00 CST',
  'hello',
];

const harness = await launch();
try {
  const page = await harness.open({
    modules: { card: 'src/ui/card.js', sm: 'src/ui/settings-model.js', float: 'src/ui/float.js' },
    html: '<div id="root"></div><p id="p" style="margin:200px 40px">at <span id="ts">1730793600</span> ok</p>',
    timezoneId: 'Europe/Berlin',
  });
  const rows = await page.evaluate((texts) => {
    const settings = t.sm.cleanSettings({ zone: 'Asia/Shanghai', extraZones: ['UTC', 'America/New_York', 'Asia/Tokyo', 'Europe/London'] });
    const card = new t.card.Card({ settings, onClose() {}, onSettingsChange() {} });
    document.getElementById('root').append(card.host);
    const median = (f, n) => {
      const times = [];
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        f();
        card.host.getBoundingClientRect(); // the layout the page's measurement forces
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      return { median: times[n >> 1], worst: times[n - 1] };
    };
    for (const x of texts) median(() => card.show(x), 20); // warm caches and the JIT
    const out = texts.map((x) => ({ what: `show ${JSON.stringify(x)}`, ...median(() => card.show(x), 200) }));
    card.show('1730793600');
    out.push({ what: 'render only (switch reading)', ...median(() => card.render(), 200) });

    const fl = new t.float.Floater({ getSettings: () => ({ ...settings, trigger: 'instant' }) }).attach();
    const r = document.createRange();
    r.selectNodeContents(document.getElementById('ts'));
    getSelection().addRange(r);
    out.push({ what: 'floater fromSelection → card placed', ...median(() => fl.fromSelection(), 200) });
    return out;
  }, TEXTS);
  for (const { what, median, worst } of rows) {
    console.log(`${what.padEnd(72)} median ${median.toFixed(3)} ms   worst ${worst.toFixed(3)} ms`);
  }
} finally {
  await harness.close();
}
