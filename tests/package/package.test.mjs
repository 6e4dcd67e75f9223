// The Debian package and `make install`, checked as a user's machine gets them: the .deb extracted into a
// temporary root (never installed here) and an install staged with DESTDIR under another PREFIX. In each
// tree the desktop entry and the AppStream metadata must validate, every file must name the others
// correctly, and the icons must be the sizes their folders claim. `make test-package` builds the .deb first.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFile, mkdtemp, readFile, readdir, rm, stat } from 'node:fs/promises';
import { gunzipSync } from 'node:zlib';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const APP_ID = 'com.fenwyck.Orlimo';
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256];

/** Runs a program to completion; its output is kept for the failure message. */
function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', cwd: ROOT, timeout: 600_000, ...opts });
  if (r.error) throw r.error;
  return { ...r, out: `${r.stdout}${r.stderr}` };
}

function ok(cmd, args, opts) {
  const r = run(cmd, args, opts);
  assert.equal(r.status, 0, `${cmd} ${args.join(' ')} failed:\n${r.out}`);
  return r.stdout;
}

// The changelog carries the version; the binary, the metadata and the man page must all agree with it.
const VERSION = ok('dpkg-parsechangelog', ['-S', 'Version']).trim();
const ARCH = ok('dpkg', ['--print-architecture']).trim();
const DEB = path.join(ROOT, 'build', `orlimo_${VERSION}_${ARCH}.deb`);

// The GNOME Shell companion's two builds: the shell versions each one is for, and how its wrapper loads.
const COMPANIONS = {
  'orlimo@fenwyck.com': { first: 45, module: true },
  'orlimo-legacy@fenwyck.com': { first: 43, module: false },
};

// Every file an install puts under its prefix, with its mode.
const FILES = new Map([
  ['bin/orlimo', 0o755],
  ['lib/orlimo/orlimo-app.so', 0o644],
  [`share/applications/${APP_ID}.desktop`, 0o644],
  [`share/metainfo/${APP_ID}.metainfo.xml`, 0o644],
  ['share/man/man1/orlimo.1.gz', 0o644],
  [`share/icons/hicolor/scalable/apps/${APP_ID}.svg`, 0o644],
  ...ICON_SIZES.map((s) => [`share/icons/hicolor/${s}x${s}/apps/${APP_ID}.png`, 0o644]),
  ...Object.keys(COMPANIONS).flatMap((uuid) =>
    ['metadata.json', 'extension.js', 'companion.js'].map((f) => [`share/gnome-shell/extensions/${uuid}/${f}`, 0o644]),
  ),
]);

/** Every regular file under `dir`, relative to it. */
async function filesUnder(dir) {
  const entries = await readdir(dir, { recursive: true, withFileTypes: true });
  return entries
    .filter((e) => !e.isDirectory())
    .map((e) => path.relative(dir, path.join(e.parentPath ?? e.path, e.name)))
    .sort();
}

/** Width and height from a PNG's header chunk. */
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', 'not a PNG file');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

/** The checks every installed tree must pass; `prefix` is the folder holding bin/ and share/. */
async function checkTree(prefix) {
  for (const [rel, mode] of FILES) {
    const s = await stat(path.join(prefix, rel)).catch(() => null);
    assert.ok(s?.isFile(), `${rel} is missing`);
    assert.equal(s.mode & 0o777, mode, `${rel} has mode ${(s.mode & 0o777).toString(8)}`);
  }
  for (const size of ICON_SIZES) {
    const bytes = await readFile(path.join(prefix, `share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`));
    assert.deepEqual(pngSize(bytes), [size, size], `the ${size}x${size} icon`);
  }

  const desktop = path.join(prefix, `share/applications/${APP_ID}.desktop`);
  const metainfo = path.join(prefix, `share/metainfo/${APP_ID}.metainfo.xml`);
  ok('desktop-file-validate', [desktop]);
  ok('appstreamcli', ['validate', '--no-net', metainfo]);

  // The names that tie the files together: a launcher runs the installed binary with the installed icon,
  // and software centres find the entry the metadata launches.
  const entry = await readFile(desktop, 'utf8');
  assert.match(entry, /^Exec=orlimo$/m);
  assert.match(entry, new RegExp(`^Icon=${APP_ID.replaceAll('.', '\\.')}$`, 'm'));
  const meta = await readFile(metainfo, 'utf8');
  assert.equal(meta.match(/<launchable type="desktop-id">([^<]*)</)?.[1], `${APP_ID}.desktop`);
  assert.equal(meta.match(/<release version="([^"]*)"/)?.[1], VERSION, 'the newest release in the metadata');
  // Each build is for its own shell versions, carries the product's version, and loads the way its shells
  // load extensions (45 moved them to ES modules).
  for (const [uuid, { first, module }] of Object.entries(COMPANIONS)) {
    const dir = path.join(prefix, 'share/gnome-shell/extensions', uuid);
    const metadata = JSON.parse(await readFile(path.join(dir, 'metadata.json'), 'utf8'));
    assert.equal(metadata.uuid, uuid);
    assert.equal(metadata['version-name'], VERSION);
    const versions = metadata['shell-version'].map(Number);
    assert.ok(versions.includes(first) && versions.every((v) => (module ? v >= 45 : v >= 43 && v < 45)), `${uuid}: ${versions}`);
    const wrapper = await readFile(path.join(dir, 'extension.js'), 'utf8');
    const body = await readFile(path.join(dir, 'companion.js'), 'utf8');
    assert.equal(/^export default class/m.test(wrapper), module, `${uuid}: extension.js`);
    assert.equal(/^export \{ createCompanion \};$/m.test(body), module, `${uuid}: companion.js`);
    // Only the 43–44 build runs in the tests (GNOME Shell 43 here): the other one is at least parsed the
    // way its shells parse it.
    const ext = module ? '.mjs' : '.cjs';
    const parsed = await mkdtemp(path.join(os.tmpdir(), 'orlimo-ext-'));
    try {
      for (const file of ['extension', 'companion']) {
        await copyFile(path.join(dir, `${file}.js`), path.join(parsed, file + ext));
        ok(process.execPath, ['--check', path.join(parsed, file + ext)]);
      }
    } finally {
      await rm(parsed, { recursive: true, force: true });
    }
  }
  const man = gunzipSync(await readFile(path.join(prefix, 'share/man/man1/orlimo.1.gz'))).toString('utf8');
  assert.match(man, new RegExp(`^\\.TH ORLIMO 1 "[^"]*" "Orlimo ${VERSION.replaceAll('.', '\\.')}"`, 'm'));
}

describe('the Debian package', () => {
  let root;
  before(async () => {
    await stat(DEB).catch(() => assert.fail(`${DEB} is missing: run make deb`));
    root = await mkdtemp(path.join(os.tmpdir(), 'orlimo-deb-'));
    ok('dpkg-deb', ['-x', DEB, root]);
  });
  after(() => root && rm(root, { recursive: true, force: true }));

  test('its control fields name the version, the architecture and the libraries the binary links', () => {
    const field = (name) => ok('dpkg-deb', ['-f', DEB, name]).trim();
    assert.equal(field('Package'), 'orlimo');
    assert.equal(field('Version'), VERSION);
    assert.equal(field('Architecture'), ARCH);
    const depends = field('Depends');
    assert.doesNotMatch(depends, /\$\{/, 'a substitution variable was left unfilled');
    for (const lib of ['libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libxcb-xfixes0']) {
      assert.match(depends, new RegExp(`(^|, )${lib.replaceAll('.', '\\.')}\\b`), `Depends lacks ${lib}`);
    }
  });

  test('it installs under /usr the program, its desktop files, icons, man page and Debian docs, and nothing else', async () => {
    const want = [...FILES.keys(), 'share/doc/orlimo/changelog.gz', 'share/doc/orlimo/copyright']
      .map((f) => `usr/${f}`)
      .sort();
    assert.deepEqual(await filesUnder(root), want);
  });

  test('its files validate and agree with each other', () => checkTree(path.join(root, 'usr')));

  test('lintian finds no error', () => {
    const r = run('lintian', ['--fail-on', 'error', DEB]);
    assert.equal(r.status, 0, r.out);
  });

  // The command line is the native side's; until the binary has the option, its presence is all there is
  // to check here.
  test('the extracted binary runs and prints its version without a display or a session bus', async (t) => {
    const bin = path.join(root, 'usr/bin/orlimo');
    const image = await readFile(bin);
    if (!image.includes('--version')) {
      t.skip('this build of the binary has no --version option yet');
      return;
    }
    const home = await mkdtemp(path.join(os.tmpdir(), 'orlimo-home-'));
    try {
      const env = { PATH: process.env.PATH, HOME: home, DBUS_SESSION_BUS_ADDRESS: `unix:path=${home}/no-bus` };
      const r = run(bin, ['--version'], { env, timeout: 20_000 });
      assert.equal(r.status, 0, r.out);
      assert.equal(r.stdout.trim(), `Orlimo ${VERSION}`);
    } finally {
      await rm(home, { recursive: true, force: true });
    }
  });
});

describe('make install and make uninstall', () => {
  let destdir;
  const prefix = '/opt/orlimo-test';
  const make = (target) => ok('make', ['--no-print-directory', target, `PREFIX=${prefix}`, `DESTDIR=${destdir}`]);
  before(async () => {
    destdir = await mkdtemp(path.join(os.tmpdir(), 'orlimo-install-'));
  });
  after(() => destdir && rm(destdir, { recursive: true, force: true }));

  test('install puts exactly the files under DESTDIR and PREFIX, valid; uninstall takes every one away', async () => {
    make('install');
    const tree = path.join(destdir, prefix);
    assert.deepEqual(await filesUnder(destdir), [...FILES.keys()].map((f) => path.join(prefix.slice(1), f)).sort());
    await checkTree(tree);
    make('uninstall');
    assert.deepEqual(await filesUnder(destdir), []);
  });
});
