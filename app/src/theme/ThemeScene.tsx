import type { Theme } from '../types';
import { sceneDocument } from './scene';

/** A carried theme's backdrop in a frame where every sandbox restriction applies. */
export function ThemeScene({ theme, paletteId }: { theme: Theme | null | undefined; paletteId: string | null | undefined }) {
  const document = sceneDocument(theme, paletteId);
  if (document === undefined) return null;
  return (
    <iframe
      className="theme-scene"
      srcDoc={document}
      sandbox=""
      referrerPolicy="no-referrer"
      aria-hidden="true"
      tabIndex={-1}
    />
  );
}
