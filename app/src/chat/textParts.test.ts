import { expect, test } from 'vitest';
import { partLength, textParts } from './textParts';

const lengths = (parts: string[]) => parts.map((part) => part.length);

test('a text of up to two parts stays whole', () => {
  expect(textParts('hola')).toEqual(['hola']);
  const text = 'x'.repeat(2 * partLength);
  expect(textParts(text)).toEqual([text]);
});

test.each([
  {
    why: 'after the last line break of a part’s second half, also with spaces after it',
    text: 'a'.repeat(partLength - 100) + '\n' + 'b c '.repeat(partLength),
    first: partLength - 99,
  },
  { why: 'after the last space when the second half has no line break', text: ('a'.repeat(99) + ' ').repeat(700), first: partLength - 84 },
  { why: 'a line break in the first half only does not count', text: 'a\n' + 'b'.repeat(partLength - 10) + ' ' + 'c'.repeat(3 * partLength), first: partLength - 7 },
  { why: 'without a blank, at the part’s length', text: 'h'.repeat(3 * partLength), first: partLength },
  { why: 'never inside a surrogate pair', text: 'a' + '😀'.repeat(2 * partLength), first: partLength - 1 },
])('cut $why', ({ text, first }) => {
  const parts = textParts(text);
  expect(parts.join('')).toBe(text);
  expect(parts[0]!.length).toBe(first);
  expect(Math.max(...lengths(parts))).toBeLessThanOrEqual(partLength);
  // No part begins with the second half of a surrogate pair.
  expect(parts.every((part) => !/^[\uDC00-\uDFFF]/.test(part))).toBe(true);
});

test('10 MB of one link without blanks: parts of full length but the last, and all of it there', () => {
  const text = 'https://example.org/' + 'abc/'.repeat(2_621_440);
  const parts = textParts(text);
  expect(parts.join('')).toBe(text);
  expect(new Set(lengths(parts).slice(0, -1))).toEqual(new Set([partLength]));
});
