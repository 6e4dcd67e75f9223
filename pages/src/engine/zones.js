// The engine's zone interface, kept at this path for its callers.
export * from './zone-time.js';
