import { useMemo, useState, type RefObject } from 'react';
import type { Player } from '../chat/nearMedia';

/** Whether a media element was never started, or was stopped at its very beginning. */
function untouched(element: HTMLMediaElement): boolean {
  return element.paused && element.currentTime === 0;
}

/**
 * Lets the media player of an element go at once, without waiting for the element to be collected:
 * each player holds memory, threads and two or three open files.
 */
function letPlayerGo(element: HTMLMediaElement): void {
  element.removeAttribute('src');
  element.load();
}

/**
 * Whether the media element of a voice note or video is made, and the Player the chat makes and
 * releases it through (see watchPlayer). `element` holds the media element while it is made.
 */
export function usePlayer(element: RefObject<HTMLMediaElement | null>) {
  const [made, setMade] = useState(false);
  const player = useMemo<Player>(
    () => ({
      make: () => setMade(true),
      release: () => {
        const media = element.current;
        if (media && !untouched(media)) return false;
        if (media) letPlayerGo(media);
        setMade(false);
        return true;
      },
    }),
    [element],
  );
  return { made, setMade, player };
}
