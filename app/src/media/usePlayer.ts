import { useMemo, useState, type RefObject } from 'react';
import { letPlayerGo, untouched, type Player } from '../chat/nearMedia';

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
