import { expect, test } from 'vitest';
import { formatDuration } from './formatDuration';

test.each([
  [0, '0:00'],
  [59.9, '0:59'],
  [60, '1:00'],
  [61.5, '1:01'],
  [3725, '62:05'],
  [Number.NaN, '0:00'],
  [Number.POSITIVE_INFINITY, '0:00'],
  [-1, '0:00'],
])('%d s is %s', (seconds, text) => {
  expect(formatDuration(seconds)).toBe(text);
});
