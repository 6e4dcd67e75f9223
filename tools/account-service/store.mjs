// The stand-in's durable state: users with their settings, and the tokens issued to them. One JSON file,
// rewritten whole on every change through a temporary file and a rename, so a crash or a kill in the middle
// of a write leaves the previous file, never half of one. Tokens are kept as SHA-256 hashes: the file (and
// any copy of it in a bug report) does not hand out a working bearer token.
import { closeSync, fsyncSync, mkdirSync, openSync, readFileSync, renameSync, rmSync, writeSync } from 'node:fs';
import { createHash, randomBytes } from 'node:crypto';
import path from 'node:path';

const FORMAT = 1;

export const tokenHash = (token) => createHash('sha256').update(String(token), 'utf8').digest('hex');

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export class Store {
  /** Reads `file` (a missing file is an empty service); a file that is not ours stops the start-up. */
  constructor(file) {
    this.file = path.resolve(file);
    this.users = {};
    this.tokens = {};
    let text;
    try {
      text = readFileSync(this.file, 'utf8');
    } catch (e) {
      if (e.code === 'ENOENT') return;
      throw e;
    }
    // Refusing a damaged file keeps it for a look; starting empty would overwrite it on the first sign-in.
    let data;
    try {
      data = JSON.parse(text);
    } catch (e) {
      throw new Error(`${this.file} is not JSON (${e.message}); move it away to start empty`, { cause: e });
    }
    if (!isObject(data) || data.format !== FORMAT || !isObject(data.users) || !isObject(data.tokens)) {
      throw new Error(`${this.file} is not an account-service data file; move it away to start empty`);
    }
    this.users = data.users;
    this.tokens = data.tokens;
  }

  save() {
    const text = JSON.stringify({ format: FORMAT, users: this.users, tokens: this.tokens }, null, 2) + '\n';
    mkdirSync(path.dirname(this.file), { recursive: true });
    const tmp = `${this.file}.${process.pid}.${randomBytes(4).toString('hex')}.tmp`;
    // 0600 from creation on: the file names users and holds their settings.
    const fd = openSync(tmp, 'wx', 0o600);
    try {
      writeSync(fd, text);
      fsyncSync(fd);
    } catch (e) {
      closeSync(fd);
      rmSync(tmp, { force: true });
      throw e;
    }
    closeSync(fd);
    renameSync(tmp, this.file);
  }

  /** Creates the user or updates its name and e-mail address; its settings stay. */
  upsertUser(id, { name, email }) {
    const old = this.users[id];
    this.users[id] = { name, email, settings: old ? old.settings : null };
    this.save();
    return this.users[id];
  }

  setSettings(id, settings) {
    const user = this.users[id] ?? { name: '', email: id, settings: null };
    user.settings = settings;
    this.users[id] = user;
    this.save();
  }

  issueToken(userId) {
    const token = randomBytes(32).toString('base64url');
    this.tokens[tokenHash(token)] = { user: userId, issuedAt: new Date().toISOString() };
    this.save();
    return token;
  }

  /** The id of the user a live token belongs to, or null. */
  userOfToken(token) {
    const entry = this.tokens[tokenHash(token)];
    return entry && this.users[entry.user] ? entry.user : null;
  }

  /** Revokes one token; true when it was live. */
  revokeToken(token) {
    const key = tokenHash(token);
    if (!(key in this.tokens)) return false;
    delete this.tokens[key];
    this.save();
    return true;
  }

  /** Revokes every token of a user; the number revoked. */
  revokeUser(userId) {
    const keys = Object.keys(this.tokens).filter((k) => this.tokens[k].user === userId);
    for (const k of keys) delete this.tokens[k];
    if (keys.length) this.save();
    return keys.length;
  }

  /** Users with their settings and the number of live tokens each holds. */
  listUsers() {
    return Object.entries(this.users).map(([id, u]) => ({
      id,
      name: u.name,
      email: u.email,
      settings: u.settings,
      tokens: Object.values(this.tokens).filter((t) => t.user === id).length,
    }));
  }
}
