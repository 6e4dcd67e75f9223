// The converter: the popup window's content. A main view to type or paste any timestamp, with a live "Now"
// box and the result card, and a settings view with the settings form and the account box. It knows
// nothing of windows or native commands: its owner hands in everything through the options.
import { cityName, gmtLabel, offsetSeconds } from '../engine/zones.js';
import { epochs } from '../engine/format.js';
import { NS_PER_MS } from '../engine/units.js';
import { resolveZone } from './settings-model.js';
import { Card } from './card.js';
import { mountSettings } from './settings-form.js';
import { copyText, esc } from './dom.js';
import { ICONS, icon } from './ui-css.js';

/** The maker's web domain: the account texts name it and the manage link shows it. */
export const MAKER_DOMAIN = 'fenwyck.com';

export const HINTS = ['1730793600', '1730793600123', '2024-11-05T08:00:00Z', 'Tue, 05 Nov 2024 08:00:00 GMT', '2024年11月5日 16:00'];

const TICK_MS = 250;
const COPIED_MS = 1200;
const CLEAR = '<button type="button" data-act="clear">Clear</button>';

const nowNs = () => BigInt(Date.now()) * NS_PER_MS;

function randomId() {
  let id = '';
  for (let i = 0; i < 6; i++) id += Math.floor(Math.random() * 36).toString(36);
  return id;
}

// First character of the name as a person reads it (a whole code point, so an emoji stays whole).
const initial = (name) => [...String(name ?? '').trim()][0] || '?';

const avatar = (name) => `<span class="et-avatar">${esc(initial(name))}</span>`;

function defaultZoneText(settings) {
  const zone = resolveZone(settings);
  return `<span>Default: ${esc(cityName(zone))} · ${esc(gmtLabel(offsetSeconds(Date.now(), zone)))}</span>`;
}

/**
 * Mounts the converter into `container`.
 * opts: getSettings(), changeSettings(patch), account ({ get, signIn, signOut, manage }, optional), version,
 * view ("main" or "settings"), settingsExtra(element) (optional).
 * Returns { setSettings, refreshAccount, setText, tick, destroy }.
 */
export function mountConverter(container, opts) {
  const { getSettings, changeSettings, account, version = '', settingsExtra } = opts;
  const doc = container.ownerDocument;
  let view = opts.view === 'settings' ? 'settings' : 'main';
  let text = '';
  let form = null;
  let busy = false; // a sign-in or sign-out under way
  let pressing = false; // a pointer button held down in the view
  const iconId = `etpop${randomId()}`;
  const card = new Card({ settings: getSettings(), mode: 'bare', onSettingsChange: (patch) => changeSettings(patch) });
  const copyTimers = new Map();
  let timer = null;
  let focusTimer = null;

  container.innerHTML = '<div class="et-pop"></div>';
  const pop = container.firstElementChild;

  const accountStatus = () => (account ? account.get() || { signedIn: false } : null);

  function footer(settings) {
    const st = accountStatus();
    if (st && st.signedIn) {
      return `${avatar(st.name)}<span class="et-sync">Synced</span><span class="sp"></span>` +
        `<button type="button" class="et-link" data-act="manage">${esc(MAKER_DOMAIN)}/account</button>`;
    }
    const link = st
      ? '<button type="button" class="et-link" data-act="signin">Sign in to sync</button>'
      : '<button type="button" class="et-link" data-act="settings">Change</button>';
    return `${defaultZoneText(settings)}<span class="sp"></span>${link}`;
  }

  function mainMarkup() {
    return `<header class="et-pop-hd">${icon(22, iconId)}<b>Orlimo</b><span class="sp"></span>` +
      `<button type="button" class="et-ib" data-act="settings" title="Settings" aria-label="Settings">${ICONS.gear}</button></header>` +
      '<div class="et-pop-main"><div class="et-now"><span class="et-now-lbl">Now</span>' +
      '<button type="button" class="big" data-act="copy-now" data-unit="s"></button>' +
      '<button type="button" class="small" data-act="copy-now" data-unit="ms"></button></div>' +
      '<label class="et-input"><input type="text" placeholder="Paste a timestamp or any date…" spellcheck="false" ' +
      `autocomplete="off" aria-label="Timestamp or date" value="${esc(text)}">${text ? CLEAR : ''}</label>` +
      `<div class="et-hints"${text ? ' hidden' : ''}>` +
      HINTS.map((h) => `<button type="button" data-hint="${esc(h)}">${esc(h)}</button>`).join('') + '</div>' +
      `<div class="et-card-slot"></div></div><footer class="et-pop-ft">${footer(getSettings())}</footer>`;
  }

  function accountBox() {
    const st = accountStatus();
    const failed = account?.message?.() || '';
    if (st.signedIn) {
      return `<div class="et-account"><div class="who">${avatar(st.name)}<div><b>${esc(st.name)}</b>` +
        `<span>${esc(st.email)}</span></div></div>` +
        '<p>These settings sync through your Fenwyck account to every computer where you sign in to Orlimo. ' +
        `Manage them any time on ${esc(MAKER_DOMAIN)}.</p><div class="et-row-btns">` +
        `<button type="button" class="et-btn et-btn-ghost" data-act="manage">Manage on ${esc(MAKER_DOMAIN)}</button>` +
        '<button type="button" class="et-btn et-btn-ghost" data-act="signout">Sign out</button></div></div>';
    }
    return '<div class="et-account"><h3>Use the same settings everywhere</h3>' +
      '<p>Sign in with your Fenwyck account and your settings follow you to every computer where you use Orlimo. ' +
      'Optional — Orlimo works fully without it.</p>' +
      '<button type="button" class="et-btn et-btn-ink" data-act="signin">Continue with Google</button>' +
      `${failed ? `<p class="et-account-msg" role="alert">${esc(failed)}</p>` : ''}</div>`;
  }

  function settingsMarkup() {
    return `<header class="et-pop-hd"><button type="button" class="et-ib" data-act="back" aria-label="Back">${ICONS.back}</button>` +
      '<b>Settings</b><span class="sp"></span></header><div class="et-pop-main"><div class="et-form"></div>' +
      `${settingsExtra ? '<div class="et-extra"></div>' : ''}${account ? accountBox() : ''}</div>` +
      `<footer class="et-pop-ft"><span>Orlimo ${esc(version)}</span><span class="sp"></span><span>by Fenwyck</span></footer>`;
  }

  function showCard(keep = false) {
    if (text.trim()) card.show(text, { keep });
    else card.show('now', { ns: nowNs(), keep });
  }

  // A card on the current moment (the blank input, or "now" typed) moves on with the "Now" box above it.
  // Not while its zone picker is open, which a new drawing would close, nor while a button is held, whose
  // click a new drawing would swallow.
  function followNow() {
    if (card.candidate?.id !== 'now' || card.picker || pressing) return;
    showCard(true);
  }

  function renderMain() {
    pop.innerHTML = mainMarkup();
    pop.querySelector('.et-card-slot').append(card.host);
    const input = pop.querySelector('.et-input input');
    const hints = pop.querySelector('.et-hints');
    input.addEventListener('input', () => {
      text = input.value;
      hints.hidden = text.trim() !== '';
      const clear = input.parentElement.querySelector('[data-act="clear"]');
      if (text && !clear) input.insertAdjacentHTML('afterend', CLEAR);
      else if (!text && clear) clear.remove();
      showCard();
    });
    showCard();
    tick();
    clearTimeout(focusTimer);
    focusTimer = setTimeout(() => input.focus(), 0);
  }

  function renderSettings() {
    pop.innerHTML = settingsMarkup();
    form = mountSettings(pop.querySelector('.et-form'), {
      settings: getSettings(),
      onChange: (patch) => changeSettings(patch),
    });
    if (settingsExtra) settingsExtra(pop.querySelector('.et-extra'));
  }

  function render() {
    form = null;
    if (view === 'settings') renderSettings();
    else renderMain();
  }

  function tick() {
    const big = pop.querySelector('.et-now .big');
    if (!big) return;
    const e = epochs(nowNs());
    if (!big.hasAttribute('data-copied')) big.innerHTML = `${e.s}<span>seconds</span>`;
    const small = pop.querySelector('.et-now .small');
    if (small && !small.hasAttribute('data-copied')) small.innerHTML = `${e.ms}<span>ms</span>`;
    followNow();
  }

  async function copyNow(button) {
    const number = button.firstChild ? button.firstChild.textContent : '';
    if (!(await copyText(number, doc))) return;
    const unit = button.dataset.unit;
    clearTimeout(copyTimers.get(unit));
    button.setAttribute('data-copied', '');
    const span = button.querySelector('span');
    if (span) span.textContent = 'copied';
    copyTimers.set(unit, setTimeout(() => {
      copyTimers.delete(unit);
      button.removeAttribute('data-copied');
    }, COPIED_MS));
  }

  // Sign-in and sign-out report their own failures (the owner's job); a second press while one runs is ignored.
  async function accountCall(name) {
    if (!account || busy) return;
    busy = true;
    try {
      await account[name]();
    } catch {
      // reported by the owner
    } finally {
      busy = false;
    }
  }

  const ACTIONS = {
    settings: () => { view = 'settings'; render(); },
    back: () => { view = 'main'; render(); },
    clear: () => { text = ''; render(); },
    'copy-now': (button) => copyNow(button),
    signin: () => accountCall('signIn'),
    signout: () => accountCall('signOut'),
    manage: () => account?.manage(),
  };

  pop.addEventListener('pointerdown', () => { pressing = true; }, true);
  const released = () => { pressing = false; };
  doc.addEventListener('pointerup', released, true);
  doc.addEventListener('pointercancel', released, true);

  pop.addEventListener('click', (e) => {
    const button = e.target instanceof Element ? e.target.closest('button') : null;
    // The form and the page's extra section handle their own buttons.
    if (!button || !pop.contains(button) || button.closest('.et-form, .et-extra')) return;
    if (button.dataset.hint !== undefined) {
      text = button.dataset.hint;
      render();
      return;
    }
    ACTIONS[button.dataset.act]?.(button);
  });

  // The popup window is hidden far more often than shown, and its page lives on: a timer that ran all
  // the time would wake the web process four times a second for nobody.
  const startTimer = () => { if (timer === null) timer = setInterval(tick, TICK_MS); };
  const stopTimer = () => { clearInterval(timer); timer = null; };
  function onVisibility() {
    if (doc.hidden) {
      stopTimer();
    } else {
      tick();
      startTimer();
    }
  }
  doc.addEventListener('visibilitychange', onVisibility);
  if (!doc.hidden) startTimer();

  render();

  return {
    setSettings(s) {
      card.setSettings(s);
      if (form) form.update(s);
      if (view === 'main') {
        const ft = pop.querySelector('.et-pop-ft');
        if (ft) ft.innerHTML = footer(s);
      }
    },
    refreshAccount() {
      const box = view === 'settings' && pop.querySelector('.et-account');
      if (!box) return render();
      // Only the account box is drawn again: the settings above it and the place the user scrolled to
      // stay, and a sign-in message is brought into sight (the box ends the settings, often below the fold).
      box.outerHTML = accountBox();
      pop.querySelector('.et-account-msg')?.scrollIntoView({ block: 'nearest' });
    },
    setText(t) {
      text = t == null ? '' : String(t);
      view = 'main';
      render();
    },
    tick,
    destroy() {
      stopTimer();
      doc.removeEventListener('visibilitychange', onVisibility);
      doc.removeEventListener('pointerup', released, true);
      doc.removeEventListener('pointercancel', released, true);
      clearTimeout(focusTimer);
      for (const id of copyTimers.values()) clearTimeout(id);
      copyTimers.clear();
    },
  };
}
