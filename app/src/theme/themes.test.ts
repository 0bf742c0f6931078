import { describe, expect, test } from 'vitest';
import { carriedTheme, palette } from '../test/themes';
import { builtinThemes } from './builtinThemes';
import { allThemes, findTheme, listThemeOptions, resolveActiveTheme, resolvePalette, resolveSkin } from './themes';
import { colorKeys } from './variables';

const night = carriedTheme('night', [palette('deep', 'dark'), palette('deeper', 'dark')], { defaultPalette: 'deeper' });
const fancyDark = carriedTheme('classic-dark', [palette('x', 'light')]);
const dusk = carriedTheme('dusk', [palette('day', 'light'), palette('arena', 'dark')]);

describe('built-in themes', () => {
  test.each([
    { id: 'classic', palettes: ['claro', 'arena', 'cielo', 'menta', 'oscuro', 'carbon'], colours: colorKeys.slice(0, 13) },
    {
      id: 'zelvantochat',
      palettes: ['crema', 'noche', 'amanecer', 'salvia', 'arena', 'tinta', 'bruma', 'oro-viejo'],
      colours: colorKeys,
    },
  ])('$id: palettes in order, colours in key order, header-bg refers to wa-green', ({ id, palettes, colours }) => {
    const theme = builtinThemes.find((candidate) => candidate.id === id)!;
    expect(theme.palettes.map((p) => p.id)).toEqual(palettes);
    expect(theme.scene).toBeNull();
    expect(palettes).toContain(theme.defaultPalette);
    for (const p of theme.palettes) {
      expect(Object.keys(p.colors)).toEqual(colours);
      expect(p.colors['header-bg']).toBe('var(--wa-green)');
      for (const [key, value] of Object.entries(p.colors)) if (key !== 'header-bg') expect(value).toMatch(/^#[0-9a-f]{6}$/);
    }
  });

  test('the two arena palettes differ', () => {
    const [classic, zelvantochat] = builtinThemes;
    const arena = (theme: typeof classic) => theme!.palettes.find((p) => p.id === 'arena')!.colors;
    expect(arena(classic)['wa-bg']).toBe('#e8dcc8');
    expect(arena(zelvantochat)['wa-bg']).toBe('#f0e8dc');
  });
});

describe('theme list', () => {
  const shadow = carriedTheme('classic', [palette('own', 'light')]);

  test('built-in first, then carried in archive order; a built-in id shadows a carried one', () => {
    expect(allThemes([]).map((t) => t.id)).toEqual(['classic', 'zelvantochat']);
    expect(allThemes([night, shadow]).map((t) => t.id)).toEqual(['classic', 'zelvantochat', 'night', 'classic']);
    expect(findTheme('classic', [shadow])).toBe(builtinThemes[0]);
    expect(findTheme('night', [night])).toBe(night);
    expect(findTheme('night', [])).toBeUndefined();
  });

  test('one option per theme of the list', () => {
    expect(listThemeOptions([night])).toEqual([
      { id: 'classic', label: 'Clásico', hint: 'Claro y familiar' },
      { id: 'zelvantochat', label: 'ZelvantoChat', hint: 'Cálido y sereno' },
      { id: 'night', label: 'Tema night', hint: '' },
    ]);
  });
});

describe('resolveSkin', () => {
  test.each([
    { case: 'nothing at all', savedSkin: undefined, manifestSkin: null, carried: [], skin: 'classic' },
    { case: 'stored skin', savedSkin: 'zelvantochat', manifestSkin: 'night', carried: [night], skin: 'zelvantochat' },
    { case: 'stored carried skin over the manifest', savedSkin: 'night', manifestSkin: 'classic-dark', carried: [night], skin: 'night' },
    { case: 'stored skin naming no theme falls through', savedSkin: 'gone', manifestSkin: 'night', carried: [night], skin: 'night' },
    { case: 'empty stored skin falls through', savedSkin: '', manifestSkin: 'zelvantochat', carried: [], skin: 'zelvantochat' },
    { case: 'manifest classic-dark', savedSkin: undefined, manifestSkin: 'classic-dark', carried: [], skin: 'classic', preference: 'oscuro' },
    {
      case: 'classic-dark even when a carried theme has that id',
      savedSkin: undefined,
      manifestSkin: 'classic-dark',
      carried: [fancyDark],
      skin: 'classic',
      preference: 'oscuro',
    },
    { case: 'manifest naming a carried theme', savedSkin: undefined, manifestSkin: 'night', carried: [night], skin: 'night' },
    { case: 'manifest naming no theme', savedSkin: undefined, manifestSkin: 'vapor', carried: [night], skin: 'classic' },
    { case: 'manifest skin that is no text', savedSkin: undefined, manifestSkin: 7, carried: [], skin: 'classic' },
  ])('$case', ({ savedSkin, manifestSkin, carried, skin, preference }) => {
    const choice = resolveSkin({ savedSkin, manifestSkin, carried });
    expect(choice.skin).toBe(skin);
    expect(choice.palettePreference).toBe(preference);
  });
});

describe('resolvePalette', () => {
  const [classic, zelvantochat] = builtinThemes;
  test.each([
    { case: 'no theme', design: undefined, saved: 'claro', preference: undefined, dark: false, palette: undefined },
    { case: 'theme without palettes', design: carriedTheme('bare', []), saved: undefined, preference: undefined, dark: false, palette: undefined },
    { case: 'classic, light system', design: classic, saved: undefined, preference: undefined, dark: false, palette: 'claro' },
    { case: 'classic, dark system', design: classic, saved: undefined, preference: undefined, dark: true, palette: 'oscuro' },
    { case: 'zelvantochat, light system', design: zelvantochat, saved: undefined, preference: undefined, dark: false, palette: 'crema' },
    { case: 'zelvantochat, dark system', design: zelvantochat, saved: undefined, preference: undefined, dark: true, palette: 'noche' },
    { case: 'stored palette wins', design: classic, saved: 'carbon', preference: 'oscuro', dark: false, palette: 'carbon' },
    { case: 'preference over the system', design: classic, saved: undefined, preference: 'oscuro', dark: false, palette: 'oscuro' },
    { case: 'stored palette the theme lacks is passed over', design: zelvantochat, saved: 'carbon', preference: undefined, dark: true, palette: 'noche' },
    { case: 'stored arena under zelvantochat', design: zelvantochat, saved: 'arena', preference: undefined, dark: true, palette: 'arena' },
    { case: 'all dark palettes on a light system', design: night, saved: undefined, preference: undefined, dark: false, palette: 'deeper' },
    { case: 'all dark palettes on a dark system', design: night, saved: undefined, preference: undefined, dark: true, palette: 'deep' },
  ])('$case', ({ design, saved, preference, dark, palette: expected }) => {
    expect(resolvePalette({ design, savedPaletteId: saved, palettePreference: preference, prefersDark: dark })).toBe(expected);
  });
});

describe('active theme from settings, manifest and carried themes', () => {
  test.each([
    {
      case: 'home screen, light system',
      input: { savedSkin: undefined, savedPaletteId: undefined, manifestSkin: null, carried: [], prefersDark: false },
      skin: 'classic',
      palette: 'claro',
    },
    {
      case: 'home screen, dark system',
      input: { savedSkin: undefined, savedPaletteId: undefined, manifestSkin: null, carried: [], prefersDark: true },
      skin: 'classic',
      palette: 'oscuro',
    },
    {
      case: 'manifest classic-dark on a light system',
      input: { savedSkin: undefined, savedPaletteId: undefined, manifestSkin: 'classic-dark', carried: [], prefersDark: false },
      skin: 'classic',
      palette: 'oscuro',
    },
    {
      case: 'a carried classic-dark theme does not take the manifest value',
      input: { savedSkin: undefined, savedPaletteId: undefined, manifestSkin: 'classic-dark', carried: [fancyDark], prefersDark: false },
      skin: 'classic',
      palette: 'oscuro',
    },
    {
      case: 'stored skin over classic-dark: no preference, the system decides',
      input: { savedSkin: 'classic', savedPaletteId: undefined, manifestSkin: 'classic-dark', carried: [], prefersDark: false },
      skin: 'classic',
      palette: 'claro',
    },
    {
      case: 'stored skin over classic-dark: the stored palette decides',
      input: { savedSkin: 'classic', savedPaletteId: 'menta', manifestSkin: 'classic-dark', carried: [], prefersDark: true },
      skin: 'classic',
      palette: 'menta',
    },
    {
      case: 'stored arena follows the skin from classic to zelvantochat',
      input: { savedSkin: 'zelvantochat', savedPaletteId: 'arena', manifestSkin: 'classic', carried: [], prefersDark: false },
      skin: 'zelvantochat',
      palette: 'arena',
    },
    {
      case: 'arena of a carried theme',
      input: { savedSkin: 'dusk', savedPaletteId: 'arena', manifestSkin: null, carried: [dusk], prefersDark: false },
      skin: 'dusk',
      palette: 'arena',
    },
    {
      case: 'stored carbon under zelvantochat on a dark system',
      input: { savedSkin: 'zelvantochat', savedPaletteId: 'carbon', manifestSkin: null, carried: [], prefersDark: true },
      skin: 'zelvantochat',
      palette: 'noche',
    },
    {
      case: 'carried all-dark theme on a light system',
      input: { savedSkin: undefined, savedPaletteId: undefined, manifestSkin: 'night', carried: [night], prefersDark: false },
      skin: 'night',
      palette: 'deeper',
    },
    {
      case: 'manifest naming no theme',
      input: { savedSkin: undefined, savedPaletteId: undefined, manifestSkin: 'vapor', carried: [], prefersDark: false },
      skin: 'classic',
      palette: 'claro',
    },
  ])('$case', ({ input, skin, palette: expected }) => {
    const active = resolveActiveTheme(input);
    expect(active.skin).toBe(skin);
    expect(active.theme?.id).toBe(skin);
    expect(active.paletteId).toBe(expected);
  });
});
