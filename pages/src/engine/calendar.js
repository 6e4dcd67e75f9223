// Calendar arithmetic on the proleptic Gregorian calendar with astronomical years (year 0 is 1 BC),
// over plain counts of days and seconds since 1970-01-01. No zone is involved here.
import { MS_PER_SEC, SEC_PER_DAY, SEC_PER_HOUR, SEC_PER_MIN } from './units.js';

export const WEEKDAY = { Sun: 0, Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6 };

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// Days from 0000-03-01 to 1970-01-01: the algorithms count eras from a March 1st, so that the
// leap day falls at the end of the counted year.
const EPOCH_SHIFT = 719468;
const DAYS_PER_ERA = 146097; // 400 Gregorian years

export const isLeap = (y) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;

export function daysInMonth(year, month) {
  return month === 2 && isLeap(year) ? 29 : MONTH_DAYS[month - 1];
}

/** Days from 1970-01-01 to a calendar date. */
export function daysFromCivil(y, m, d) {
  y -= m <= 2 ? 1 : 0;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * DAYS_PER_ERA + doe - EPOCH_SHIFT;
}

/** The calendar date { year, month, day } of a count of days since 1970-01-01 (Howard Hinnant's civil_from_days). */
export function civilFromDays(days) {
  const z = days + EPOCH_SHIFT;
  const era = Math.floor(z / DAYS_PER_ERA);
  const doe = z - era * DAYS_PER_ERA;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const month = mp < 10 ? mp + 3 : mp - 9;
  return { year: yoe + era * 400 + (month <= 2 ? 1 : 0), month, day: doy - Math.floor((153 * mp + 2) / 5) + 1 };
}

/** Day of the week (0 for Sunday) of a count of days since 1970-01-01, a Thursday. */
export const weekdayOfDays = (days) => (((days + 4) % 7) + 7) % 7;

/** Epoch milliseconds of calendar fields read as UTC. */
export function utcMs(year, month, day, hour = 0, minute = 0, second = 0, ms = 0) {
  return (daysFromCivil(year, month, day) * SEC_PER_DAY + hour * SEC_PER_HOUR + minute * SEC_PER_MIN + second) * MS_PER_SEC + ms;
}

/** Calendar and clock fields, and the weekday, of a count of seconds since the epoch. */
export function fieldsOfSeconds(sec) {
  const days = Math.floor(sec / SEC_PER_DAY);
  const rest = sec - days * SEC_PER_DAY;
  const { year, month, day } = civilFromDays(days);
  return {
    year,
    month,
    day,
    hour: Math.floor(rest / SEC_PER_HOUR),
    minute: Math.floor((rest % SEC_PER_HOUR) / SEC_PER_MIN),
    second: rest % SEC_PER_MIN,
    weekday: weekdayOfDays(days),
  };
}
