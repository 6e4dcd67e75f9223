// Icon geometry: the one place it is written. `node tools/gen-ui.mjs --write` (in pages/) turns this into
// src/ui/gen/icons.js; the pages build fails while that file is out of date.

// Small inline icons. All are outlines in the colour of the text around them. A shape is a path (`d`), a
// circle, or the computed cog outline; `join` on a shape applies to it alone.
export const SMALL = [
  { key: 'close', size: 14, viewBox: '0 0 16 16', width: 1.7, cap: 'round', shapes: [{ d: 'M4 4l8 8M12 4l-8 8' }] },
  { key: 'gear', size: 16, viewBox: '0 0 20 20', width: 1.5, join: 'round',
    shapes: [{ cog: true }, { circle: { cx: 10, cy: 10, r: 2.5 } }] },
  { key: 'chevron', size: 10, viewBox: '0 0 10 10', width: 1.6, cap: 'round', join: 'round',
    shapes: [{ d: 'M2.5 3.8 5 6.3l2.5-2.5' }] },
  { key: 'check', size: 12, viewBox: '0 0 12 12', width: 1.8, cap: 'round', join: 'round',
    shapes: [{ d: 'M2.5 6.3 5 8.6l4.6-5' }] },
  { key: 'warn', size: 13, viewBox: '0 0 16 16', width: 1.6, cap: 'round',
    shapes: [{ d: 'M8 2.2 14.4 13.4H1.6z', join: 'round' }, { d: 'M8 6.6v3.2M8 11.7v.1' }] },
  { key: 'back', size: 14, viewBox: '0 0 16 16', width: 1.7, cap: 'round', join: 'round',
    shapes: [{ d: 'M10 3 5 8l5 5' }] },
  { key: 'plus', size: 12, viewBox: '0 0 12 12', width: 1.7, cap: 'round', shapes: [{ d: 'M6 2v8M2 6h8' }] },
];

// The gear's cog: teeth with their axes up and then every 45° clockwise; angles are half-widths either side
// of a tooth's axis. Written with two decimals, starting at the left root of the top tooth.
export const COG = {
  cx: 10, cy: 10, teeth: 8,
  tipRadius: 8.3, tipHalfAngle: 10.48,
  rootRadius: 6.2, rootHalfAngle: 16.97,
  decimals: 2,
};

// The app icon: a superellipse tile with a gradient and a gloss, a white clock face, two hands at three
// o'clock. SIZE and ID are placeholders that `icon(size, id)` fills in (ID keeps gradient ids unique per page).
export const TILE = { center: 12, radius: 12, exponent: 5, points: 240, decimals: 3 };

export const APP = {
  viewBox: '0 0 24 24',
  gradient: { top: '#FE8F5B', bottom: '#A86100' },
  gloss: [{ offset: 0, opacity: 0.24 }, { offset: 0.55, opacity: 0 }],
  face: { cx: 12, cy: 12.2, r: 7.9, fill: '#FFFFFF' },
  hands: {
    fill: '#B95E01',
    rects: [
      { x: 11.05, y: 6.7, width: 1.9, height: 6.45, rx: 0.95 },
      { x: 11.05, y: 11.25, width: 4.9, height: 1.9, rx: 0.95 },
    ],
  },
};
