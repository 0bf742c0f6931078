import { useRef, useState } from 'react';
import type { Locale } from '../types';
import { lookupText } from '../i18n/texts';
import { playerUrl } from '../shell/scheme';
import { formatDuration } from './formatDuration';
import { giveAddress } from '../chat/nearMedia';

/**
 * A voice note with its own button, progress bar and time; the web view's controls stay hidden. Its
 * address waits in `data-src` until the chat gives it, near the view, or the button is pressed.
 */
export function AudioPlayer({ src, locale }: { src: string; locale: Locale }) {
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [current, setCurrent] = useState(0);
  const [duration, setDuration] = useState(0);

  const toggle = () => {
    const element = audio.current;
    if (!element) return;
    if (element.paused) {
      // A note far from the chat's view has no address yet (see giveMediaNear).
      giveAddress(element);
      // A refused start sends no play event, so the button simply stays on play.
      element.play()?.catch(() => {});
    } else {
      element.pause();
    }
  };

  const fill = duration > 0 ? (current / duration) * 100 : 0;
  // The length of the note until it has been started, the position from then on.
  const shown = playing || current > 0 ? current : duration;
  return (
    <div className="audio">
      <audio
        ref={audio}
        data-src={playerUrl(src)}
        preload="metadata"
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
        onEnded={() => setPlaying(false)}
        onTimeUpdate={(event) => setCurrent(event.currentTarget.currentTime)}
        onLoadedMetadata={(event) => setDuration(event.currentTarget.duration)}
        // The web view's player may learn the length of a stream only after its metadata (Ogg voice notes).
        onDurationChange={(event) => setDuration(event.currentTarget.duration)}
      />
      <button
        type="button"
        className="audio-btn"
        aria-label={lookupText(locale, playing ? 'audio.pause' : 'audio.play')}
        onClick={toggle}
      >
        {playing ? '❚❚' : '▶'}
      </button>
      <div className="audio-body">
        <div className="audio-bar">
          <div className="audio-fill" style={{ width: `${fill}%` }} />
        </div>
        <span className="audio-time">{formatDuration(shown)}</span>
      </div>
    </div>
  );
}
