import type { Theme } from '../types';

export const colorKeys = [
  'wa-green',
  'wa-green-dark',
  'wa-bg',
  'wa-in',
  'wa-out',
  'wa-meta',
  'wa-link',
  'wa-system-bg',
  'text',
  'date-bg',
  'date-text',
  'header-bg',
  'doodle-color',
  'bubble-border',
  'chip-bg',
] as const;

export const metricKeys = ['bubble-border-width', 'bubble-blur', 'bubble-in-radius'] as const;

/** Every custom property a theme may set on the document element. */
export const themeProperties: readonly string[] = [
  ...colorKeys.map((key) => `--${key}`),
  ...metricKeys.map((key) => `--${key}`),
  '--doodle-opacity',
];

export interface ThemeVariables {
  /** Property name to value, in the order they are set. */
  readonly set: ReadonlyMap<string, string>;
  /** Always the whole property list. */
  readonly unset: readonly string[];
}

/**
 * The shortest decimal text that reads back as the same number (0.045, 0, 1.5). JavaScript's own
 * text has the shortest digits but writes very small and very large numbers with an exponent
 * (1e-7); those digits are written out in full instead (0.0000001).
 */
export function numberText(value: number): string {
  const text = String(value);
  const scientific = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!scientific) return text;
  const [, sign, first, rest = '', exponentText] = scientific;
  const exponent = Number(exponentText);
  if (exponent < 0) return `${sign}0.${'0'.repeat(-exponent - 1)}${first}${rest}`;
  return `${sign}${first}${rest}${'0'.repeat(exponent - rest.length)}`;
}

/**
 * The colours that draw the conversation's words: messages, links, times and separators. A carried
 * theme may make fills see-through, never these, so that no keepsake can hide the real words.
 */
export const textColorKeys: ReadonlySet<string> = new Set(['text', 'wa-link', 'wa-meta', 'date-text']);

/** A colour as the page uses it for `key`: a text colour without its alpha digits (#rrggbbaa). */
export function usedColor(key: string, value: string): string {
  return textColorKeys.has(key) && /^#[0-9a-f]{8}$/.test(value) ? value.slice(0, 7) : value;
}

export function themeVariables(theme: Theme | undefined | null, paletteId: string | undefined | null): ThemeVariables {
  const set = new Map<string, string>();
  const palette = theme && paletteId ? theme.palettes.find((candidate) => candidate.id === paletteId) : undefined;
  if (theme && palette) {
    for (const [key, value] of Object.entries(palette.colors)) {
      if (value !== '') set.set(`--${key}`, usedColor(key, value));
    }
    set.set('--doodle-opacity', numberText(palette.doodleOpacity));
    for (const [key, value] of Object.entries(theme.metrics)) {
      set.set(`--${key}`, `${numberText(value)}px`);
    }
  }
  return { set, unset: themeProperties };
}

/** The document element's attribute present while the theme's bubbles blur what lies behind them. */
export const bubbleBlurAttribute = 'data-bubble-blur';

/** The document element's attribute present while the header's fill lets what lies behind it show. */
export const headerBlurAttribute = 'data-header-blur';

/** Whether a colour of the colour rule lets what lies behind it show: eight digits, alpha below ff. */
export function isSeeThrough(color: string | undefined): boolean {
  return color !== undefined && /^#[0-9a-f]{8}$/.test(color) && !color.endsWith('ff');
}

/**
 * Leaves exactly the chosen palette's and theme's properties inline; the stylesheet supplies the
 * rest. Marks the document element with `bubbleBlurAttribute` when the theme's blur is not zero,
 * and with `headerBlurAttribute` when the header's fill (`header-bg`, else `wa-green`) is see-through.
 */
export function applyThemeVariables(theme: Theme | undefined | null, paletteId: string | undefined | null): void {
  const { set, unset } = themeVariables(theme, paletteId);
  const root = document.documentElement;
  for (const name of unset) root.style.removeProperty(name);
  for (const [name, value] of set) root.style.setProperty(name, value);
  const blur = set.get('--bubble-blur');
  root.toggleAttribute(bubbleBlurAttribute, blur !== undefined && parseFloat(blur) !== 0);
  const header = set.get('--header-bg');
  const headerFill = header === undefined || header === 'var(--wa-green)' ? set.get('--wa-green') : header;
  root.toggleAttribute(headerBlurAttribute, isSeeThrough(headerFill));
}

export function systemPrefersDark(): boolean {
  try {
    return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
  } catch {
    return false;
  }
}
