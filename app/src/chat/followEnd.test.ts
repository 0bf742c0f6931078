import { expect, test } from 'vitest';

import { wantsEnd, type EndSign } from './followEnd';

const scroll = (lastTop: number, top: number, below: number): EndSign => ({ kind: 'scroll', lastTop, top, below });

test.each([
  { why: 'the End key', wanted: false, sign: { kind: 'end key' } as EndSign, wants: true },
  { why: 'a scroll that reaches the end (wheel, scroll bar, "↓")', wanted: false, sign: scroll(100, 900, 0.5), wants: true },
  { why: 'the End key\'s own scroll on its way, photos below having grown', wanted: true, sign: scroll(100, 900, 12_000), wants: true },
  { why: 'a scroll up from the end', wanted: true, sign: scroll(900, 850, 50), wants: false },
  { why: 'a scroll down in the middle', wanted: false, sign: scroll(100, 600, 5_000), wants: false },
  { why: 'a position rounded by under a pixel', wanted: true, sign: scroll(900.4, 900, 3), wants: true },
])('after $why the user wants the end: $wants', ({ wanted, sign, wants }) => {
  expect(wantsEnd(wanted, sign)).toBe(wants);
});
