#!/usr/bin/env node
// Draws the chat background's doodle tile, src/assets/doodle-tile.svg: small
// line drawings and dots in the current colour on transparent, 676 x 676 user
// units, repeating without seams. The page uses it only as an alpha mask.
// Deterministic (fixed seed): running it again writes the same file.
//   node scripts/make-doodle-tile.mjs [out.svg]
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const TILE = 676;
const PLACES = 126; // distinct places of a drawing; edge copies come on top
const DOTS = 243;
const STROKE = 2.2; // in tile units, whatever a drawing's scale
const DRAWN = 1.6; // the drawings' box, -100..100 below, is 320 units wide as placed at scale 1

// Each drawing is written once in a box of -100..100. `small` ones stay simple
// enough to read at the smallest scales.
const arc = (r) => `A${r} ${r} 0 0 1`;
const circle = (cx, cy, r, fill = false) => `<circle cx="${cx}" cy="${cy}" r="${r}"${fill ? ' fill="currentColor"' : ''}/>`;
const path = (d, fill = false) => `<path d="${d}"${fill ? ' fill="currentColor"' : ''}/>`;
const polygon = (points, fill = false) =>
  path(`M${points.map(([x, y]) => `${round(x)} ${round(y)}`).join(' L')}Z`, fill);
const star = (spikes, outer, inner, fill = false) =>
  polygon(
    Array.from({ length: spikes * 2 }, (_, i) => {
      const r = i % 2 ? inner : outer;
      const a = (Math.PI * i) / spikes - Math.PI / 2;
      return [r * Math.cos(a), r * Math.sin(a)];
    }),
    fill,
  );
const heartPath = 'M0 70 C-60 25 -95 -10 -80 -45 C-68 -75 -25 -78 0 -42 C25 -78 68 -75 80 -45 C95 -10 60 25 0 70Z';
const bubblePath =
  `M-55 -65 H55 ${arc(30)} 85 -35 V15 ${arc(30)} 55 45 H-5 L-55 85 L-40 45 H-55 ${arc(30)} -85 15 V-35 ${arc(30)} -55 -65Z`;
const rays = (n, r1, r2, offset = 0) =>
  Array.from({ length: n }, (_, i) => {
    const a = (2 * Math.PI * i) / n + offset;
    return `M${round(r1 * Math.cos(a))} ${round(r1 * Math.sin(a))} L${round(r2 * Math.cos(a))} ${round(r2 * Math.sin(a))}`;
  }).join(' ');

const drawings = [
  { name: 'heart', small: true, body: path(heartPath) },
  { name: 'heart-filled', small: true, body: path(heartPath, true) },
  { name: 'star', small: true, body: star(5, 90, 38) },
  { name: 'sparkle', small: true, body: path('M0 -90 Q10 -10 90 0 Q10 10 0 90 Q-10 10 -90 0 Q-10 -10 0 -90Z') },
  { name: 'speech', body: path(bubblePath) },
  { name: 'speech-typing', body: path(bubblePath) + circle(-40, -10, 10, true) + circle(0, -10, 10, true) + circle(40, -10, 10, true) },
  {
    name: 'speech-heart',
    body: path(bubblePath) + path('M0 25 C-25 8 -40 -6 -34 -22 C-28 -36 -10 -36 0 -22 C10 -36 28 -36 34 -22 C40 -6 25 8 0 25Z', true),
  },
  {
    name: 'speech-round',
    body: path(`M-20 62 A75 62 0 1 1 35 58 L70 82 L50 45`) + path('M-40 -15 H40 M-40 15 H15'),
  },
  { name: 'leaf', body: path('M-70 70 C-80 -20 -20 -80 75 -75 C80 20 20 80 -70 70Z') + path('M-70 70 L40 -40 M-20 20 L-20 -20 M10 -10 L30 10') },
  { name: 'leaf-sprig', body: path('M0 90 C0 30 -5 -20 0 -90') + path('M0 -40 C-40 -50 -60 -30 -55 -10 C-30 -5 -10 -20 0 -40Z M0 10 C40 0 60 20 55 40 C30 45 10 30 0 10Z M0 -70 C25 -85 45 -75 40 -55 C20 -50 5 -55 0 -70Z') },
  {
    name: 'cup',
    body:
      path('M-60 -20 H40 V30 A40 40 0 0 1 0 70 H-20 A40 40 0 0 1 -60 30Z') +
      path('M40 -5 A22 22 0 0 1 40 40 M-80 85 H60') +
      path('M-35 -40 C-48 -55 -22 -65 -35 -85 M-5 -40 C-18 -55 8 -65 -5 -85'),
  },
  { name: 'note', small: true, body: path('M20 -80 V45 M20 -80 C40 -60 75 -55 55 -15') + `<ellipse cx="-2" cy="48" rx="26" ry="19" transform="rotate(-20 -2 48)" fill="currentColor"/>` },
  {
    name: 'notes',
    body:
      path('M-45 -50 V50 M55 -70 V30') +
      polygon([[-45, -50], [55, -70], [55, -45], [-45, -25]], true) +
      `<ellipse cx="-65" cy="55" rx="22" ry="16" transform="rotate(-20 -65 55)" fill="currentColor"/>` +
      `<ellipse cx="35" cy="35" rx="22" ry="16" transform="rotate(-20 35 35)" fill="currentColor"/>`,
  },
  { name: 'moon', small: true, body: path('M30 -80 A85 85 0 1 0 80 35 A65 65 0 1 1 30 -80Z') },
  { name: 'sun', body: circle(0, 0, 38) + path(rays(8, 55, 85)) },
  { name: 'cloud', body: path('M-60 40 A30 30 0 0 1 -55 -15 A40 40 0 0 1 15 -35 A35 35 0 0 1 70 0 A22 22 0 0 1 65 40Z') },
  {
    name: 'flower',
    body:
      [0, 1, 2, 3, 4].map((i) => {
        const a = (2 * Math.PI * i) / 5 - Math.PI / 2;
        return circle(round(48 * Math.cos(a)), round(48 * Math.sin(a)), 34);
      }).join('') + circle(0, 0, 20, true),
  },
  { name: 'envelope', body: `<rect x="-85" y="-55" width="170" height="110" rx="10"/>` + path('M-85 -50 L0 15 L85 -50') },
  {
    name: 'camera',
    body: `<rect x="-85" y="-45" width="170" height="110" rx="18"/>` + circle(0, 10, 35) + circle(0, 10, 14, true) + path('M-35 -45 L-22 -68 H22 L35 -45') + circle(60, -22, 6, true),
  },
  { name: 'smiley', body: circle(0, 0, 80) + circle(-28, -22, 10, true) + circle(28, -22, 10, true) + path('M-45 15 Q0 65 45 15') },
  { name: 'plane', body: path('M-85 0 L85 -70 L30 75 L5 15Z M5 15 L85 -70 M5 15 L-10 55 L20 38') },
  { name: 'balloon', body: `<ellipse cx="0" cy="-30" rx="50" ry="60"/>` + path('M-8 38 L0 30 L8 38Z', true) + path('M0 38 C-20 60 20 70 0 95') },
  {
    name: 'gift',
    body: `<rect x="-70" y="-20" width="140" height="95" rx="6"/><rect x="-82" y="-45" width="164" height="28" rx="6"/>` +
      path('M0 -45 V75 M0 -45 C-15 -90 -65 -80 -40 -52 C-30 -45 -10 -45 0 -45 C10 -45 30 -45 40 -52 C65 -80 15 -90 0 -45'),
  },
  {
    name: 'umbrella',
    body: path('M-90 0 A90 80 0 0 1 90 0 Q67 -15 45 0 Q22 -15 0 0 Q-22 -15 -45 0 Q-67 -15 -90 0Z') + path('M0 0 V65 A15 15 0 0 1 -30 65 M0 -80 V-90'),
  },
  {
    name: 'cat',
    body: path('M-65 -15 L-70 -85 L-25 -50 Q0 -58 25 -50 L70 -85 L65 -15 C75 40 40 75 0 75 C-40 75 -75 40 -65 -15Z') +
      circle(-28, 0, 9, true) + circle(28, 0, 9, true) + path('M-8 22 H8 L0 32Z', true) +
      path('M-20 45 Q-10 52 0 40 Q10 52 20 45 M-40 28 L-90 20 M-40 38 L-88 45 M40 28 L90 20 M40 38 L88 45'),
  },
  { name: 'fish', body: path('M-55 0 C-25 -50 40 -45 70 0 C40 45 -25 50 -55 0Z M-55 0 L-90 -35 V35Z') + circle(38, -8, 7, true) + path('M0 -30 Q15 0 0 30') },
  { name: 'bolt', small: true, body: polygon([[15, -90], [-50, 10], [-5, 10], [-20, 90], [50, -15], [5, -15]], true) },
  { name: 'drop', small: true, body: path('M0 -85 C30 -40 60 -5 60 25 A60 60 0 0 1 -60 25 C-60 -5 -30 -40 0 -85Z') + path('M-30 25 A30 30 0 0 0 0 55') },
  { name: 'key', body: circle(-50, 0, 30) + circle(-50, 0, 8, true) + path('M-20 0 H85 M60 0 V25 M80 0 V20 M40 0 V18') },
  { name: 'clock', body: circle(0, 0, 80) + path('M0 -50 V0 L35 22') + path(rays(12, 66, 74)) },
  { name: 'bell', body: path('M-60 45 C-45 25 -50 -10 -45 -30 C-38 -62 -18 -72 0 -72 C18 -72 38 -62 45 -30 C50 -10 45 25 60 45Z M0 -72 V-85') + path('M-18 50 A18 18 0 0 0 18 50') },
  { name: 'house', body: path('M-80 -5 L0 -80 L80 -5 M-60 -20 V80 H60 V-20') + `<rect x="-20" y="25" width="40" height="55" rx="4"/>` + circle(0, -30, 12) },
  { name: 'pine', body: path('M0 -90 L-45 -25 H-20 L-60 35 H60 L20 -25 H45Z M0 35 V85 M-25 85 H25') },
  { name: 'cactus', body: path('M-20 85 V-60 A20 20 0 0 1 20 -60 V85 M-20 20 H-45 A15 15 0 0 1 -60 5 V-30 A10 10 0 0 1 -40 -30 V0 H-20 M20 0 H45 A15 15 0 0 0 60 -15 V-45 A10 10 0 0 0 40 -45 V-20 H20 M-55 85 H55') },
  { name: 'pizza', body: path('M-70 -60 Q0 -95 70 -60 L0 90Z M-62 -42 Q0 -72 62 -42') + circle(-15, -20, 12, true) + circle(20, 5, 10, true) + circle(-5, 40, 9, true) },
  { name: 'ice-cream', body: path('M-45 -10 L0 90 L45 -10 M-30 20 L20 -10 M-20 45 L35 10 M-10 -10 L30 30') + path('M-55 -10 A55 55 0 1 1 55 -10Z') + circle(0, -85, 8, true) },
  { name: 'cupcake', body: path('M-55 0 L-40 80 H40 L55 0 M-20 0 L-14 80 M20 0 L14 80') + path('M-65 0 C-90 -20 -60 -55 -35 -45 C-30 -80 30 -80 35 -45 C60 -55 90 -20 65 0Z') + circle(0, -75, 10, true) },
  { name: 'lollipop', body: circle(0, -35, 55) + path('M0 -35 m-12 0 a12 12 0 1 1 24 0 a24 24 0 1 1 -48 0 a36 36 0 1 1 72 0 M0 20 V95') },
  { name: 'donut', body: circle(0, 0, 78) + circle(0, 0, 25) + path('M-50 -35 L-40 -45 M30 -55 L42 -48 M55 20 L50 35 M-20 50 L-5 55 M-60 15 L-55 30 M20 -30 L30 -25') },
  { name: 'apple', body: path('M0 -35 C-30 -60 -85 -45 -80 10 C-75 60 -35 90 0 70 C35 90 75 60 80 10 C85 -45 30 -60 0 -35Z M0 -35 C0 -55 5 -70 15 -85') + path('M10 -60 C25 -85 55 -85 60 -70 C45 -55 25 -55 10 -60Z', true) },
  { name: 'cherries', body: circle(-40, 50, 30) + circle(40, 40, 30) + path('M-40 20 C-35 -20 -10 -60 20 -85 M40 10 C40 -30 30 -60 20 -85') + path('M20 -85 C40 -95 65 -85 70 -70 C50 -65 30 -70 20 -85Z', true) },
  { name: 'mushroom', body: path('M-85 0 A85 75 0 0 1 85 0Z M-30 0 V60 A15 15 0 0 0 -15 75 H15 A15 15 0 0 0 30 60 V0') + circle(-40, -30, 12, true) + circle(15, -50, 10, true) + circle(45, -18, 9, true) },
  { name: 'butterfly', body: path('M0 -40 V60 M0 -40 L-18 -75 M0 -40 L18 -75') + path('M-5 -20 C-30 -80 -95 -70 -80 -20 C-70 5 -30 10 -5 0Z M5 -20 C30 -80 95 -70 80 -20 C70 5 30 10 5 0Z M-5 10 C-50 10 -75 55 -45 70 C-25 75 -10 50 -5 25Z M5 10 C50 10 75 55 45 70 C25 75 10 50 5 25Z') },
  { name: 'planet', body: circle(0, 0, 50) + `<ellipse cx="0" cy="0" rx="92" ry="26" transform="rotate(-20)"/>` + circle(-60, -70, 6, true) },
  { name: 'rocket', body: path('M0 -90 C35 -60 40 -10 30 40 H-30 C-40 -10 -35 -60 0 -90Z M-30 10 L-55 55 L-25 45 M30 10 L55 55 L25 45 M-15 55 Q0 95 15 55') + circle(0, -25, 16) },
  { name: 'anchor', body: circle(0, -65, 16) + path('M0 -49 V80 M-35 -25 H35 M-70 20 C-65 60 -35 80 0 80 C35 80 65 60 70 20 M-82 32 L-70 20 L-58 32 M82 32 L70 20 L58 32') },
  { name: 'headphones', body: path('M-70 30 V0 A70 70 0 0 1 70 0 V30') + `<rect x="-85" y="15" width="30" height="60" rx="12"/><rect x="55" y="15" width="30" height="60" rx="12"/>` },
  { name: 'microphone', body: `<rect x="-28" y="-85" width="56" height="105" rx="28"/>` + path('M-55 -10 A55 55 0 0 0 55 -10 M0 45 V85 M-30 85 H30 M-28 -45 H-10 M-28 -20 H-10') },
  { name: 'pencil', body: path('M-70 70 L-55 20 L45 -80 L80 -45 L-20 55Z M-55 20 L-20 55 M30 -65 L65 -30 M-70 70 L-45 63') },
  { name: 'book', body: path('M0 -55 C-30 -75 -65 -75 -90 -60 V65 C-65 50 -30 50 0 70 C30 50 65 50 90 65 V-60 C65 -75 30 -75 0 -55Z M0 -55 V70 M-65 -30 H-25 M-65 -5 H-25 M25 -30 H65 M25 -5 H65') },
  { name: 'snowflake', body: path(rays(6, 0, 85)) + path([0, 1, 2, 3, 4, 5].map((i) => {
    const a = (Math.PI * i) / 3;
    const at = (r, da) => `${round(r * Math.cos(a + da))} ${round(r * Math.sin(a + da))}`;
    return `M${at(70, -0.35)} L${at(52, 0)} L${at(70, 0.35)}`;
  }).join(' ')) },
  { name: 'spiral', small: true, body: path('M0 0 a10 10 0 0 1 20 0 a20 20 0 0 1 -40 0 a30 30 0 0 1 60 0 a40 40 0 0 1 -80 0 a50 50 0 0 1 100 0') },
  { name: 'rainbow', body: path('M-90 50 A90 90 0 0 1 90 50 M-65 50 A65 65 0 0 1 65 50 M-40 50 A40 40 0 0 1 40 50') },
  { name: 'paw', body: `<ellipse cx="0" cy="35" rx="38" ry="32" fill="currentColor"/>` + circle(-55, -10, 16, true) + circle(-22, -50, 17, true) + circle(22, -50, 17, true) + circle(55, -10, 16, true) },
  { name: 'kite', body: path('M0 -90 L55 -20 L0 45 L-55 -20Z M0 -90 V45 M-55 -20 H55 M0 45 C-25 65 25 75 0 95') },
  { name: 'candle', body: `<rect x="-25" y="-20" width="50" height="100" rx="6"/>` + path('M0 -30 C-22 -50 -5 -70 0 -90 C5 -70 22 -50 0 -30Z', true) + path('M-25 10 H25') },
];
if (drawings.length !== 56) throw new Error(`expected 56 drawings, have ${drawings.length}`);

// mulberry32: a small seeded generator, so every run places the same things.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = generator(0x2e3a59);
const between = (lo, hi) => lo + (hi - lo) * random();
function round(value) {
  return Math.round(value * 100) / 100;
}

// Distance on the torus, so spacing holds across the tile's edges too.
function wrappedDistance(a, b) {
  const dx = Math.abs(a.x - b.x) % TILE;
  const dy = Math.abs(a.y - b.y) % TILE;
  return Math.hypot(Math.min(dx, TILE - dx), Math.min(dy, TILE - dy));
}

// Each drawing at least twice, the rest drawn at random; larger ones first,
// so the small ones and the dots fill the gaps between them.
const order = [...drawings.keys(), ...drawings.keys()];
while (order.length < PLACES) order.push(Math.floor(random() * drawings.length));
const placements = order
  .map((index) => {
    const scale = drawings[index].small ? between(0.06, 0.12) : between(0.1, 0.2);
    return { index, scale, angle: between(-18, 18), reach: 100 * DRAWN * scale };
  })
  .sort((a, b) => b.scale - a.scale);

const placed = [];
for (const item of placements) {
  for (let gap = 18, tries = 0; ; tries++) {
    if (tries > 0 && tries % 400 === 0) gap -= 2;
    const candidate = { ...item, x: between(0, TILE), y: between(0, TILE) };
    if (placed.every((other) => wrappedDistance(candidate, other) > candidate.reach + other.reach + gap)) {
      placed.push(candidate);
      break;
    }
  }
}

const dots = [];
for (let tries = 0; dots.length < DOTS; tries++) {
  if (tries > 200_000) throw new Error('no room for the dots');
  const dot = { x: between(0, TILE), y: between(0, TILE), reach: 1.8 + 5.6 * random() ** 3 };
  const clear = (other, gap) => wrappedDistance(dot, other) > dot.reach + other.reach + gap;
  if (placed.every((other) => clear(other, 6)) && dots.every((other) => clear(other, 10))) dots.push(dot);
}

// A thing that crosses an edge is drawn again one tile further along on the
// other side, so that the tile wraps. `extent` bounds it from its centre
// (a drawing's box turned by any angle, plus the stroke).
function copies(item, extent) {
  const shifts = (at) => [0, ...(at - extent < 0 ? [TILE] : []), ...(at + extent > TILE ? [-TILE] : [])];
  return shifts(item.x).flatMap((dx) => shifts(item.y).map((dy) => ({ x: item.x + dx, y: item.y + dy })));
}

const uses = placed.flatMap((item) =>
  copies(item, item.reach * Math.SQRT2 + STROKE).map(
    ({ x, y }) =>
      `<use href="#d${item.index}" transform="translate(${round(x)} ${round(y)}) rotate(${round(item.angle)}) scale(${round(item.scale * 1000) / 1000})" stroke-width="${round(STROKE / (DRAWN * item.scale))}"/>`,
  ),
);
const dotElements = dots.flatMap((dot) =>
  copies(dot, dot.reach).map(({ x, y }) => `<circle cx="${round(x)}" cy="${round(y)}" r="${round(dot.reach)}"/>`),
);

const svg = [
  `<svg xmlns="http://www.w3.org/2000/svg" width="${TILE}" height="${TILE}" viewBox="0 0 ${TILE} ${TILE}">`,
  '<defs>',
  ...drawings.map((drawing, i) => `<g id="d${i}" transform="scale(${DRAWN})">${drawing.body}</g>`),
  '</defs>',
  '<g fill="none" stroke="currentColor" stroke-linecap="round" stroke-linejoin="round">',
  ...uses,
  `<g fill="currentColor" stroke="none">`,
  ...dotElements,
  '</g>',
  '</g>',
  '</svg>',
  '',
].join('\n');

const out = process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '../src/assets/doodle-tile.svg');
writeFileSync(out, svg);
console.log(`${out}: ${drawings.length} drawings at ${placed.length} places (${uses.length} with edge copies), ${dots.length} dots (${dotElements.length})`);
