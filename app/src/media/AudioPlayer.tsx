import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import type { Locale } from '../types';
import { lookupText } from '../i18n/texts';
import { playerUrl } from '../shell/scheme';
import { formatDuration } from './formatDuration';
import { watchPlayer } from '../chat/nearMedia';
import { usePlayer } from './usePlayer';

// A refused start sends no play event, so the button simply stays on play.
function start(element: HTMLAudioElement) {
  element.play()?.catch(() => {});
}

/** How long a note may stand still, waiting for data it holds whole, before it is started again. */
const stuckMs = 300;

/**
 * Starts a note again that stands still, waiting for data, although it holds all of it. Started
 * while it was still loading, or just after, the web view's player can pause itself to buffer,
 * take the rest of the note, and never go on: the button showed pause and the note stayed silent
 * at its start.
 */
function goOnWhenStuck(element: HTMLAudioElement) {
  const at = element.currentTime;
  window.setTimeout(() => {
    const { buffered } = element;
    const whole = buffered.length > 0 && buffered.end(buffered.length - 1) >= element.duration;
    if (element.paused || element.ended || element.currentTime !== at || !whole) return;
    element.pause();
    start(element);
  }, stuckMs);
}

/**
 * A voice note with its own button, progress bar and time; the web view's controls stay hidden. Its
 * audio element is made only when the chat finds the note near the view, or when the button is
 * pressed (see Player); until then its address waits in the root's `data-src`.
 */
export function AudioPlayer({ src, locale }: { src: string; locale: Locale }) {
  const root = useRef<HTMLDivElement>(null);
  const audio = useRef<HTMLAudioElement>(null);
  const { made, setMade, player } = usePlayer(audio);
  // A press before the element is made starts the note once it is.
  const startWhenMade = useRef(false);
  const [playing, setPlaying] = useState(false);
  const [current, setCurrent] = useState(0);
  const [duration, setDuration] = useState(0);
  const address = playerUrl(src);

  useLayoutEffect(() => watchPlayer(root.current!, player), [player]);

  const holdElement = useCallback((element: HTMLAudioElement | null) => {
    audio.current = element;
    if (element && startWhenMade.current) {
      startWhenMade.current = false;
      start(element);
    }
  }, []);

  const toggle = () => {
    const element = audio.current;
    if (!element) {
      startWhenMade.current = true;
      setMade(true);
    } else if (element.paused) {
      start(element);
    } else {
      element.pause();
    }
  };

  const fill = duration > 0 ? (current / duration) * 100 : 0;
  // The length of the note until it has been started, the position from then on.
  const shown = playing || current > 0 ? current : duration;
  return (
    <div className="audio" ref={root} data-src={address}>
      {made && (
        <audio
          ref={holdElement}
          // "auto", not "metadata": only then does the web view's player keep the download to read it
          // at will, and its Ogg reader finds the length by looking at the file's end. Streamed, as
          // with "metadata", that look raced the stream: most notes showed 0:00 or a wrong length (a
          // two-minute note 0:01) until played. A note is small, and it is read from memory.
          preload="auto"
          src={address}
          onPlay={() => setPlaying(true)}
          onPause={() => setPlaying(false)}
          onEnded={() => setPlaying(false)}
          onWaiting={(event) => goOnWhenStuck(event.currentTarget)}
          onTimeUpdate={(event) => setCurrent(event.currentTarget.currentTime)}
          onLoadedMetadata={(event) => setDuration(event.currentTarget.duration)}
          // The web view's player may learn the length of a stream only after its metadata. A length
          // no longer known (as when a player is let go, see usePlayer) leaves the one the note had.
          onDurationChange={(event) => {
            const length = event.currentTarget.duration;
            if (!Number.isNaN(length)) setDuration(length);
          }}
        />
      )}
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
