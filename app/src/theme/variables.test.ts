import { describe, expect, test, vi } from 'vitest';
import { carriedTheme, palette } from '../test/themes';
import { builtinThemes } from './builtinThemes';
import { applyThemeVariables, headerBlurAttribute, numberText, systemPrefersDark, themeProperties, themeVariables } from './variables';

const [classic, zelvantochat] = builtinThemes;

const inline = () => {
  const style = document.documentElement.style;
  return Object.fromEntries(Array.from(style, (name) => [name, style.getPropertyValue(name)]));
};

describe('themeVariables', () => {
  test('zelvantochat with crema: 15 colours, opacity 0, then the metrics in px', () => {
    const { set, unset } = themeVariables(zelvantochat, 'crema');
    expect([...set.keys()]).toEqual([...themeProperties.slice(0, 15), '--doodle-opacity', '--bubble-in-radius', '--bubble-border-width', '--bubble-blur']);
    expect(set.get('--header-bg')).toBe('var(--wa-green)');
    expect(set.get('--chip-bg')).toBe('#f0e9dc');
    expect(set.get('--doodle-opacity')).toBe('0');
    expect(set.get('--bubble-in-radius')).toBe('18px');
    expect(set.get('--bubble-border-width')).toBe('1px');
    expect(set.get('--bubble-blur')).toBe('0px');
    expect(unset).toHaveLength(19);
  });

  test('classic with claro: 13 colours and opacity 0.045, nothing else', () => {
    const { set } = themeVariables(classic, 'claro');
    expect([...set.keys()]).toEqual([...themeProperties.slice(0, 13), '--doodle-opacity']);
    expect(set.get('--doodle-opacity')).toBe('0.045');
  });

  test.each([
    { case: 'no theme', theme: undefined, paletteId: 'claro' },
    { case: 'no palette id', theme: classic, paletteId: undefined },
    { case: 'a palette id the theme lacks', theme: classic, paletteId: 'crema' },
  ])('$case: nothing set, all 19 unset', ({ theme, paletteId }) => {
    const { set, unset } = themeVariables(theme, paletteId);
    expect(set.size).toBe(0);
    expect(unset).toEqual(themeProperties);
  });

  test('numbers are written as their shortest text; empty colours are skipped', () => {
    const theme = carriedTheme('t', [palette('p', 'light', { 'wa-bg': '#112233', 'wa-in': '' }, 0.1 + 0.2)], {
      metrics: { 'bubble-blur': 1.5, 'bubble-in-radius': 24 },
    });
    expect([...themeVariables(theme, 'p').set]).toEqual([
      ['--wa-bg', '#112233'],
      ['--doodle-opacity', '0.30000000000000004'],
      ['--bubble-blur', '1.5px'],
      ['--bubble-in-radius', '24px'],
    ]);
  });

  // A keepsake's palette cannot hide the conversation's words: text colours lose their alpha digits,
  // fills keep theirs (a see-through bubble over a scene is a look themes use).
  test('text colours are used opaque, fills keep their alpha', () => {
    const invisible = Object.fromEntries(
      ['text', 'wa-link', 'wa-meta', 'date-text', 'wa-in', 'wa-out', 'header-bg', 'date-bg'].map((key) => [key, '#12345600']),
    );
    const theme = carriedTheme('t', [palette('p', 'dark', { ...invisible, 'wa-bg': '#2c5d7ce6' }, 0)]);
    expect(Object.fromEntries(themeVariables(theme, 'p').set)).toEqual({
      '--text': '#123456',
      '--wa-link': '#123456',
      '--wa-meta': '#123456',
      '--date-text': '#123456',
      '--wa-in': '#12345600',
      '--wa-out': '#12345600',
      '--header-bg': '#12345600',
      '--date-bg': '#12345600',
      '--wa-bg': '#2c5d7ce6',
      '--doodle-opacity': '0',
    });
  });
});

test.each([
  [0.045, '0.045'],
  [0, '0'],
  [1e-6, '0.000001'],
  [1e-7, '0.0000001'],
  [1.5e-7, '0.00000015'],
  [-2.5e-8, '-0.000000025'],
  [5e-324, `0.${'0'.repeat(323)}5`],
  [1e21, '1000000000000000000000'],
  [1.25e22, '12500000000000000000000'],
])('numberText(%d) is %j, written without an exponent', (value, text) => {
  expect(numberText(value)).toBe(text);
  expect(Number(numberText(value))).toBe(value);
});

describe('applyThemeVariables', () => {
  // The header's fill is header-bg, else wa-green (header-bg's default); only a see-through one blurs.
  test.each([
    ['an opaque header-bg', { 'header-bg': '#2c5d7c', 'wa-green': '#2c5d7c80' }, false],
    ['a header-bg with alpha ff', { 'header-bg': '#2c5d7cff' }, false],
    ['a see-through header-bg', { 'header-bg': '#2c5d7ce6', 'wa-green': '#2c5d7c' }, true],
    ['no header-bg and a see-through wa-green', { 'wa-green': '#2c5d7c00' }, true],
    ['no header-bg and no wa-green: the opaque default', { 'wa-bg': '#2c5d7c00' }, false],
  ])('the header blurs what lies behind it for %s: %s', (_, colors, marked) => {
    applyThemeVariables(carriedTheme('t', [palette('p', 'light', colors, 0)]), 'p');
    expect(document.documentElement.hasAttribute(headerBlurAttribute)).toBe(marked);
  });

  test('the built-in palettes mark no header for a blur', () => {
    for (const theme of builtinThemes) {
      for (const { id } of theme.palettes) {
        applyThemeVariables(theme, id);
        expect(document.documentElement.hasAttribute(headerBlurAttribute)).toBe(false);
      }
    }
  });

  test('from zelvantochat to classic the border, chip and metric properties go', () => {
    applyThemeVariables(zelvantochat, 'noche');
    expect(Object.keys(inline())).toHaveLength(19);
    applyThemeVariables(classic, 'oscuro');
    const after = inline();
    expect(Object.keys(after)).toEqual([...themeProperties.slice(0, 13), '--doodle-opacity']);
    expect(after['--wa-bg']).toBe('#0b141a');
  });

  test.each([
    { case: 'a theme that blurs', theme: carriedTheme('mist', [palette('day', 'light', {}, 0)], { metrics: { 'bubble-blur': 1.5 } }), paletteId: 'day', blurs: true },
    { case: 'a zero blur', theme: zelvantochat, paletteId: 'crema', blurs: false },
    { case: 'no blur', theme: classic, paletteId: 'claro', blurs: false },
  ])('$case: the document element is marked as blurring: $blurs', ({ theme, paletteId, blurs }) => {
    document.documentElement.toggleAttribute('data-bubble-blur', !blurs);
    applyThemeVariables(theme, paletteId);
    expect(document.documentElement.hasAttribute('data-bubble-blur')).toBe(blurs);
  });

  test('an unknown palette leaves no theme property, other inline styles stay', () => {
    document.documentElement.style.setProperty('color', 'red');
    applyThemeVariables(classic, 'claro');
    applyThemeVariables(classic, 'nope');
    expect(inline()).toEqual({ color: 'red' });
  });
});

describe('systemPrefersDark', () => {
  test.each([
    { case: 'the query matches', matchMedia: () => ({ matches: true }), dark: true },
    { case: 'the query does not match', matchMedia: () => ({ matches: false }), dark: false },
    { case: 'no media-query matching', matchMedia: undefined, dark: false },
    {
      case: 'matching that throws',
      matchMedia: () => {
        throw new Error('no');
      },
      dark: false,
    },
  ])('$case', ({ matchMedia, dark }) => {
    const spy = vi.fn(matchMedia);
    vi.stubGlobal('matchMedia', matchMedia ? spy : undefined);
    expect(systemPrefersDark()).toBe(dark);
    if (matchMedia) expect(spy).toHaveBeenCalledWith('(prefers-color-scheme: dark)');
  });
});
