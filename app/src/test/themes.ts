import type { Palette, Theme } from '../types';

export function palette(id: string, appearance: 'light' | 'dark', colors: Record<string, string> = {}, doodleOpacity = 0.1): Palette {
  return { id, label: id, appearance, colors, doodleOpacity };
}

/** A carried theme as the page holds it after mapping. */
export function carriedTheme(id: string, palettes: Palette[], extra: Partial<Theme> = {}): Theme {
  return {
    id,
    label: `Tema ${id}`,
    hint: '',
    palettes,
    defaultPalette: palettes[0]?.id ?? '',
    metrics: {},
    scene: null,
    ...extra,
  };
}
