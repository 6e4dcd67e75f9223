// The engine's zone interface, in one place for its callers: conversion between instants and wall
// time (zone-time.js), the picker's search (zone-search.js) and the calendar helpers the readers of
// dates use (calendar.js).
export { WEEKDAY, utcMs, daysInMonth } from './calendar.js';
export {
  isUtc, offsetSeconds, wallTime, wallToEpochMs, canonicalZone, localZone, allZones, formatOffset, gmtLabel,
  cityName, zoneAbbr,
} from './zone-time.js';
export { ALIASES, POPULAR, queryOffset, searchZones } from './zone-search.js';
