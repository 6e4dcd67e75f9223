// Named unit ratios, so that a factor in the arithmetic says what it converts. Numbers for the
// second- and millisecond-based calendar code, BigInt for instants in nanoseconds.

export const SEC_PER_MIN = 60;
export const SEC_PER_HOUR = 3600;
export const SEC_PER_DAY = 86400;
export const MS_PER_SEC = 1000;

export const NS_PER_SEC = 1000000000n;
export const NS_PER_MS = 1000000n;
export const NS_PER_US = 1000n;
