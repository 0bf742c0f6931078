import { useEffect, type MouseEvent } from 'react';
import type { Locale } from '../types';
import { lookupText } from '../i18n/texts';

function stop(event: MouseEvent) {
  event.stopPropagation();
}

/** A photo over the whole window; the backdrop, the close button and Escape close it, the photo does not. */
export function Lightbox({ src, locale = 'es', onClose }: { src: string; locale?: Locale; onClose: () => void }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  return (
    <div className="lightbox" onClick={onClose}>
      <img src={src} alt="" onClick={stop} />
      <button
        type="button"
        className="lightbox-close"
        aria-label={lookupText(locale, 'lightbox.close')}
        onClick={(event) => {
          event.stopPropagation();
          onClose();
        }}
      >
        ✕
      </button>
    </div>
  );
}
