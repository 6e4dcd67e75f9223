// The zone data of `orlimo convert`, which its bundle reads in place of gen/zones-data.js. The binary
// hands the generated tables over as one text, a line each in the order below (web/convert-zones.txt,
// written by build.mjs), before it runs the bundle: as string literals, the hundred kilobytes of tables
// were lexed again on every run, a sixth of what evaluating the bundle cost.
const lines = globalThis.orlimoZoneData.split('\n');

export const VERSION = lines[0];
export const ALPHA = lines[1];
export const EPOCH_BASE = Number(lines[2]);
export const ZONES = lines[3];
export const ZONE_TABLE = lines[4];
export const LINKS = lines[5];
export const SHORT_NAMES = lines[6];
export const TABLES = lines.slice(7);
