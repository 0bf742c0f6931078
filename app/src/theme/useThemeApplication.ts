import { useLayoutEffect, useRef } from 'react';
import type { Theme } from '../types';
import { applyThemeVariables } from './variables';

interface Applied {
  readonly skin: string;
  readonly theme: Theme | undefined;
  readonly paletteId: string | undefined;
}

/**
 * Puts the skin in the document element's `data-skin` and the palette in its inline custom
 * properties, before the view is painted: at the first rendering and whenever one of the three changes.
 */
export function useThemeApplication(skin: string, theme: Theme | undefined, paletteId: string | undefined): void {
  const last = useRef<Applied | null>(null);
  useLayoutEffect(() => {
    const previous = last.current;
    if (previous && previous.skin === skin && previous.theme === theme && previous.paletteId === paletteId) return;
    last.current = { skin, theme, paletteId };
    document.documentElement.setAttribute('data-skin', skin);
    applyThemeVariables(theme, paletteId);
  });
}
