import type { Palette } from '../types';
import type { TextKey } from '../i18n/texts';
import { isNonEmptyText } from '../values';

/** The light palettes in their order, then the dark ones in theirs. */
export function orderPalettes(palettes: readonly Palette[]): Palette[] {
  return [...palettes.filter((p) => p.appearance === 'light'), ...palettes.filter((p) => p.appearance === 'dark')];
}

/** The swatch's paint: its own for classic, one shared look for every other theme. */
export function swatchClass(themeId: string): 'classic' | 'theme-generic' {
  return themeId === 'classic' ? 'classic' : 'theme-generic';
}

const builtinHints: Readonly<Record<string, TextKey>> = {
  classic: 'settings.skin_hint.classic',
  zelvantochat: 'settings.skin_hint.zelvantochat',
};

/** The text key of a built-in theme's hint; other themes show their own hint. */
export function hintKey(themeId: string): TextKey | undefined {
  return Object.hasOwn(builtinHints, themeId) ? builtinHints[themeId] : undefined;
}

const fallbackBackground = '#ece5dd';
const fallbackOutgoing = '#dcf8c6';

function colourOr(palette: Palette, key: string, fallback: string): string {
  const value = Object.hasOwn(palette.colors, key) ? palette.colors[key] : undefined;
  return isNonEmptyText(value) ? value : fallback;
}

/** A palette dot's fill: its chat background and its outgoing bubble, split on the diagonal. */
export function paletteDotBackground(palette: Palette): string {
  const background = colourOr(palette, 'wa-bg', fallbackBackground);
  const outgoing = colourOr(palette, 'wa-out', fallbackOutgoing);
  return `linear-gradient(135deg, ${background} 50%, ${outgoing} 50%)`;
}
