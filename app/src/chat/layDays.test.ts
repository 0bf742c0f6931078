import { describe, expect, it } from 'vitest';

import { firstLayPace, layStepMs, nextLayPace } from './layDays';

// The background layout of `days` day blocks, piece by piece, under a model of WebKit's cost: every
// piece lays the list out again for `fixedMs` whatever it lays out, plus `perDayMs` for each day,
// and waits for a frame before the next.
function layAll(days: number, fixedMs: number, perDayMs: number) {
  let [pace, total, longest] = [firstLayPace, 0, 0];
  for (let left = days; left > 0; ) {
    const laid = Math.min(pace.batch, left);
    left -= laid;
    const took = fixedMs + perDayMs * laid;
    [longest, total] = [Math.max(longest, took), total + took + 1000 / 60];
    pace = nextLayPace(pace, laid, took);
  }
  return { total, longest };
}

describe('nextLayPace', () => {
  it.each([
    { kind: 'a long chat', days: 800, fixedMs: 2, perDayMs: 1, within: 2_000 },
    { kind: 'a long chat of heavy days', days: 800, fixedMs: 3, perDayMs: 30, within: 35_000 },
    { kind: 'one message a day', days: 50_000, fixedMs: 60, perDayMs: 0.05, within: 20_000 },
    { kind: 'one message a day', days: 100_000, fixedMs: 150, perDayMs: 0.05, within: 40_000 },
  ])('lays out $kind ($days days) within $within ms, no piece holding the page much longer than it must', ({ days, fixedMs, perDayMs, within }) => {
    const { total, longest } = layAll(days, fixedMs, perDayMs);
    expect(total).toBeLessThan(within);
    expect(longest).toBeLessThanOrEqual(2 * (fixedMs + layStepMs) + perDayMs);
  });

  it('keeps to one day a piece when a day is costly by itself', () => {
    const { longest } = layAll(20, 2, 400);
    // Only the first pair of pieces, which tells the costs apart, lays out two days at once.
    expect(longest).toBe(802);
    let pace = nextLayPace(firstLayPace, 1, 402);
    pace = nextLayPace(pace, 2, 802);
    expect(pace.batch).toBe(1);
    expect(nextLayPace(pace, 1, 402).batch).toBe(1);
  });
});
