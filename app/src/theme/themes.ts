import type { Theme, ThemeOption } from '../types';
import { builtinThemes } from './builtinThemes';
import { isNonEmptyText } from '../values';

export const defaultSkin = 'classic';

/** The built-in themes, then the active archive's carried themes in their order. */
export function allThemes(carried: readonly Theme[]): readonly Theme[] {
  return [...builtinThemes, ...carried];
}

/** The first theme of the list with this id: a built-in theme shadows a carried one. */
export function findTheme(id: string, carried: readonly Theme[]): Theme | undefined {
  return allThemes(carried).find((theme) => theme.id === id);
}

export function listThemeOptions(carried: readonly Theme[]): ThemeOption[] {
  return allThemes(carried).map(({ id, label, hint }) => ({ id, label, hint }));
}

export interface SkinChoice {
  readonly skin: string;
  /** Set only for the manifest skin "classic-dark". */
  readonly palettePreference?: string;
}

export function resolveSkin({
  savedSkin,
  manifestSkin,
  carried,
}: {
  readonly savedSkin: unknown;
  readonly manifestSkin: unknown;
  readonly carried: readonly Theme[];
}): SkinChoice {
  const known = (id: string) => allThemes(carried).some((theme) => theme.id === id);
  if (isNonEmptyText(savedSkin) && known(savedSkin)) return { skin: savedSkin };
  // Checked before the lookup, so a carried theme named classic-dark never takes this value.
  if (manifestSkin === 'classic-dark') return { skin: 'classic', palettePreference: 'oscuro' };
  if (isNonEmptyText(manifestSkin) && known(manifestSkin)) return { skin: manifestSkin };
  return { skin: defaultSkin };
}

/** A palette id of `design`: stored, then preferred, then the first of the system's appearance, then the default. */
export function resolvePalette({
  design,
  savedPaletteId,
  palettePreference,
  prefersDark,
}: {
  readonly design: Theme | undefined | null;
  readonly savedPaletteId: unknown;
  readonly palettePreference: unknown;
  readonly prefersDark: boolean;
}): string | undefined {
  if (!design || design.palettes.length === 0) return undefined;
  const has = (id: string) => design.palettes.some((palette) => palette.id === id);
  if (isNonEmptyText(savedPaletteId) && has(savedPaletteId)) return savedPaletteId;
  if (isNonEmptyText(palettePreference) && has(palettePreference)) return palettePreference;
  const appearance = prefersDark ? 'dark' : 'light';
  return design.palettes.find((palette) => palette.appearance === appearance)?.id ?? design.defaultPalette;
}

export interface ActiveTheme {
  readonly skin: string;
  readonly theme: Theme | undefined;
  readonly paletteId: string | undefined;
}

/** The skin, its theme and the palette id, from the stored settings, the manifest's skin and the carried themes. */
export function resolveActiveTheme({
  savedSkin,
  savedPaletteId,
  manifestSkin,
  carried,
  prefersDark,
}: {
  readonly savedSkin: unknown;
  readonly savedPaletteId: unknown;
  readonly manifestSkin: unknown;
  readonly carried: readonly Theme[];
  readonly prefersDark: boolean;
}): ActiveTheme {
  const { skin, palettePreference } = resolveSkin({ savedSkin, manifestSkin, carried });
  const theme = findTheme(skin, carried);
  const paletteId = resolvePalette({ design: theme, savedPaletteId, palettePreference, prefersDark });
  return { skin, theme, paletteId };
}
