import { expect, test } from 'vitest';

import { quietMs, viewWait } from './userScroll';

const still = { lastMoveAt: Number.NEGATIVE_INFINITY, held: false, following: false };

test.each([
  { why: 'nobody has scrolled yet', activity: still, now: 0, wait: 0 },
  { why: 'a wheel click or key 100 ms ago: its smooth scroll may still run', activity: { ...still, lastMoveAt: 900 }, now: 1000, wait: quietMs - 100 },
  { why: 'the last input or move a quiet time ago', activity: { ...still, lastMoveAt: 1000 - quietMs }, now: 1000, wait: 0 },
  { why: 'the scroll bar held still for long, its press not let go', activity: { ...still, held: true }, now: 60_000, wait: quietMs },
  { why: 'a scroll to a search hit under way', activity: { ...still, following: true }, now: 60_000, wait: quietMs },
])('the page may set the scroll position in $wait ms when $why', ({ activity, now, wait }) => {
  expect(viewWait(activity, now)).toBe(wait);
});
