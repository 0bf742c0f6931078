import { useLayoutEffect, useRef } from 'react';
import { watchPlayer } from '../chat/nearMedia';
import { usePlayer } from './usePlayer';

/**
 * A video with the web view's own controls and the preload hint "none". The video element is made
 * only when the chat finds it near the view (see Player); until then a block of the same size (class
 * `video`, its address in `data-src`) stands in its place, and takes it again when a video that was
 * never started lets its element go far from the view.
 */
export function VideoView({ address }: { address: string }) {
  const slot = useRef<HTMLSpanElement>(null);
  const video = useRef<HTMLVideoElement>(null);
  const { made, player } = usePlayer(video);
  useLayoutEffect(() => (made ? undefined : watchPlayer(slot.current!, player)), [made, player]);
  // A video comes first in its bubble. React puts the element that takes the other's place after
  // whatever the bubble holds that React did not draw: its text and meta line (see rowContent).
  useLayoutEffect(() => {
    const shown = made ? video.current : slot.current;
    const bubble = shown?.parentElement;
    if (shown && bubble && bubble.firstChild !== shown) bubble.insertBefore(shown, bubble.firstChild);
  }, [made]);
  if (made) return <video ref={video} className="video" preload="none" src={address} controls />;
  return <span ref={slot} className="video" data-src={address} />;
}
