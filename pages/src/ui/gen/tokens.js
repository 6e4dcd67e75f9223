// generated — edit the source: pages/tools/ui-source/tokens.mjs, then run `node tools/gen-ui.mjs --write` in pages/
// Design tokens as CSS declarations: BASE for every theme, LIGHT and DARK for the two themes.
export const BASE =
  '--fw-neutral-0:#FFFFFF;' +
  '--fw-neutral-25:#FAFBFE;' +
  '--fw-neutral-50:#F4F6F8;' +
  '--fw-neutral-100:#EBEDEF;' +
  '--fw-neutral-200:#DDDEE1;' +
  '--fw-neutral-300:#C6C7CA;' +
  '--fw-neutral-400:#A3A4A7;' +
  '--fw-neutral-500:#7F8083;' +
  '--fw-neutral-600:#68696B;' +
  '--fw-neutral-700:#4C4D4F;' +
  '--fw-neutral-800:#323335;' +
  '--fw-neutral-900:#1D1E20;' +
  '--fw-neutral-950:#121314;' +
  '--fw-neutral-975:#090A0C;' +
  '--fw-neutral-1000:#000000;' +
  '--fw-orange-50:#FDF5EF;' +
  '--fw-orange-100:#FCE9DD;' +
  '--fw-orange-200:#F8D2BA;' +
  '--fw-orange-300:#F2B58C;' +
  '--fw-orange-400:#F48C3A;' +
  '--fw-orange-500:#DB7102;' +
  '--fw-orange-600:#B95E01;' +
  '--fw-orange-700:#974C01;' +
  '--fw-orange-800:#6E3C14;' +
  '--fw-orange-900:#462C1A;' +
  '--fw-font-sans:-apple-system, BlinkMacSystemFont, "Segoe UI Variable Text", "Segoe UI", Roboto, "Helvetica Neue", Arial, "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", sans-serif;' +
  '--fw-font-mono:ui-monospace, "SF Mono", "JetBrains Mono", Menlo, Consolas, "Liberation Mono", monospace;' +
  '--fw-radius-xs:6px;' +
  '--fw-radius-sm:10px;' +
  '--fw-radius-md:14px;' +
  '--fw-radius-lg:20px;' +
  '--fw-radius-xl:28px;' +
  '--fw-radius-pill:999px;' +
  '--fw-dur-fast:120ms;' +
  '--fw-dur-base:200ms;' +
  '--fw-dur-slow:360ms;' +
  '--fw-ease-standard:cubic-bezier(0.2, 0, 0, 1);' +
  '--fw-ease-emphasized:cubic-bezier(0.3, 0, 0, 1);' +
  '--fw-ease-exit:cubic-bezier(0.4, 0, 1, 1);' +
  '--fw-icon-top:#FE8F5B;' +
  '--fw-icon-bottom:#A86100;';
export const LIGHT =
  '--fw-bg:#FAFBFE;' +
  '--fw-bg-alt:#F4F6F8;' +
  '--fw-surface:#FFFFFF;' +
  '--fw-surface-raised:#FFFFFF;' +
  '--fw-fill:rgba(0, 0, 0, 0.05);' +
  '--fw-fill-strong:rgba(0, 0, 0, 0.09);' +
  '--fw-separator:rgba(0, 0, 0, 0.1);' +
  '--fw-separator-strong:rgba(0, 0, 0, 0.18);' +
  '--fw-text:#1D1E20;' +
  '--fw-text-secondary:#68696B;' +
  '--fw-text-tertiary:#7F8083;' +
  '--fw-ink:#1D1E20;' +
  '--fw-on-ink:#FFFFFF;' +
  '--fw-focus:#2894FB;' +
  '--fw-success:#017835;' +
  '--fw-warning:#825B01;' +
  '--fw-danger:#CC4543;' +
  '--fw-nav:rgba(251, 251, 253, 0.8);' +
  '--fw-accent:#B95E01;' +
  '--fw-accent-strong:#B95E01;' +
  '--fw-on-accent:#FFFFFF;' +
  '--fw-accent-text:#974C01;' +
  '--fw-accent-soft:#FCE9DD;' +
  '--fw-tint-from:#FCE9DD;' +
  '--fw-tint-to:#FDF5EF;' +
  '--fw-shadow-card:0 1px 2px rgba(0, 0, 0, 0.04), 0 8px 24px rgba(0, 0, 0, 0.06);' +
  '--fw-shadow-raised:0 2px 6px rgba(0, 0, 0, 0.06), 0 18px 48px rgba(0, 0, 0, 0.12);' +
  '--fw-shadow-icon:0 6px 16px rgba(0, 0, 0, 0.16);';
export const DARK =
  '--fw-bg:#090A0C;' +
  '--fw-bg-alt:#121314;' +
  '--fw-surface:#1D1E20;' +
  '--fw-surface-raised:#323335;' +
  '--fw-fill:rgba(255, 255, 255, 0.07);' +
  '--fw-fill-strong:rgba(255, 255, 255, 0.12);' +
  '--fw-separator:rgba(255, 255, 255, 0.12);' +
  '--fw-separator-strong:rgba(255, 255, 255, 0.22);' +
  '--fw-text:#F4F6F8;' +
  '--fw-text-secondary:#A3A4A7;' +
  '--fw-text-tertiary:#7F8083;' +
  '--fw-ink:#F4F6F8;' +
  '--fw-on-ink:#090A0C;' +
  '--fw-focus:#66AFFE;' +
  '--fw-success:#54C674;' +
  '--fw-warning:#DD9E04;' +
  '--fw-danger:#FE7F77;' +
  '--fw-nav:rgba(22, 22, 24, 0.72);' +
  '--fw-accent:#F48C3A;' +
  '--fw-accent-strong:#F48C3A;' +
  '--fw-on-accent:#090A0C;' +
  '--fw-accent-text:#F2B58C;' +
  '--fw-accent-soft:#462C1A;' +
  '--fw-tint-from:#462C1A;' +
  '--fw-tint-to:#090A0C;' +
  '--fw-shadow-card:0 0 0 1px rgba(255, 255, 255, 0.06), 0 8px 24px rgba(0, 0, 0, 0.4);' +
  '--fw-shadow-raised:0 0 0 1px rgba(255, 255, 255, 0.08), 0 18px 48px rgba(0, 0, 0, 0.55);' +
  '--fw-shadow-icon:0 6px 18px rgba(0, 0, 0, 0.5);';
