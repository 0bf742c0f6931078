import { describe, expect, test } from 'vitest';
import { palette } from '../test/themes';
import { hintKey, orderPalettes, paletteDotBackground, swatchClass } from './options';

test('orderPalettes: the light ones in their order, then the dark ones in theirs', () => {
  const list = [palette('n1', 'dark'), palette('l1', 'light'), palette('n2', 'dark'), palette('l2', 'light'), palette('l3', 'light')];
  expect(orderPalettes(list).map((p) => p.id)).toEqual(['l1', 'l2', 'l3', 'n1', 'n2']);
});

describe('per theme id', () => {
  test.each([
    { id: 'classic', swatch: 'classic', hint: 'settings.skin_hint.classic' },
    { id: 'zelvantochat', swatch: 'theme-generic', hint: 'settings.skin_hint.zelvantochat' },
    { id: 'garden', swatch: 'theme-generic', hint: undefined },
    { id: 'Classic', swatch: 'theme-generic', hint: undefined },
    { id: 'constructor', swatch: 'theme-generic', hint: undefined },
  ])('$id', ({ id, swatch, hint }) => {
    expect(swatchClass(id)).toBe(swatch);
    expect(hintKey(id)).toBe(hint);
  });
});

describe('paletteDotBackground', () => {
  test.each<{ why: string; colors: Record<string, string>; fill: string }>([
    { why: 'both colours', colors: { 'wa-bg': '#101010', 'wa-out': '#202020' }, fill: 'linear-gradient(135deg, #101010 50%, #202020 50%)' },
    { why: 'no wa-bg', colors: { 'wa-out': '#202020' }, fill: 'linear-gradient(135deg, #ece5dd 50%, #202020 50%)' },
    { why: 'no wa-out', colors: { 'wa-bg': '#101010' }, fill: 'linear-gradient(135deg, #101010 50%, #dcf8c6 50%)' },
    { why: 'neither', colors: {}, fill: 'linear-gradient(135deg, #ece5dd 50%, #dcf8c6 50%)' },
  ])('$why', ({ colors, fill }) => {
    expect(paletteDotBackground(palette('p', 'light', colors))).toBe(fill);
  });
});
