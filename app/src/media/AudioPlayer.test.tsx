import { act, fireEvent, render } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';
import { playerAt } from '../chat/nearMedia';
import { AudioPlayer } from './AudioPlayer';

// A note as the chat makes it near the view.
function mount(locale: 'es' | 'en' = 'es') {
  const { container } = render(<AudioPlayer src="zelvanto://localhost/x/nota.opus" locale={locale} />);
  act(() => playerAt(container.firstElementChild!)!.make());
  const audio = container.querySelector('audio')!;
  const part = (selector: string) => container.querySelector(selector) as HTMLElement;
  let paused = true;
  let position = 0;
  let length = Number.NaN;
  let loadedUpTo = 0;
  Object.defineProperties(audio, {
    paused: { get: () => paused },
    currentTime: { get: () => position },
    duration: { get: () => length },
    buffered: { get: () => ({ length: 1, start: () => 0, end: () => loadedUpTo }) },
  });
  const state = () => ({
    glyph: part('.audio-btn').textContent,
    label: part('.audio-btn').getAttribute('aria-label'),
    fill: part('.audio-fill').style.width,
    time: part('.audio-time').textContent,
  });
  return {
    container,
    audio,
    state,
    button: part('.audio-btn'),
    metadata(seconds: number) {
      length = seconds;
      fireEvent.loadedMetadata(audio);
    },
    lengthChanged(seconds: number) {
      length = seconds;
      fireEvent.durationChange(audio);
    },
    play() {
      paused = false;
      fireEvent.play(audio);
    },
    loaded(seconds: number) {
      loadedUpTo = seconds;
    },
    at(seconds: number) {
      position = seconds;
      fireEvent.timeUpdate(audio);
    },
    pause(event: 'pause' | 'ended' = 'pause') {
      paused = true;
      fireEvent[event](audio);
    },
  };
}

test('the button, then a body with the bar and the time; the audio element only once the chat makes it', () => {
  const { container } = render(<AudioPlayer src="zelvanto://localhost/x/nota.opus" locale="es" />);
  const root = container.firstElementChild!;
  expect([root.className, root.getAttribute('data-src')]).toEqual(['audio', 'zelvanto://localhost/x/nota.opus']);
  const parts = () => Array.from(root.children).map((child) => child.className || child.tagName);
  expect(parts()).toEqual(['audio-btn', 'audio-body']);
  expect(root.querySelector('.audio-body')!.innerHTML).toBe(
    '<div class="audio-bar"><div class="audio-fill" style="width: 0%;"></div></div><span class="audio-time">0:00</span>',
  );
  act(() => playerAt(root)!.make());
  expect(parts()).toEqual(['AUDIO', 'audio-btn', 'audio-body']);
  const audio = root.querySelector('audio')!;
  expect([audio.getAttribute('src'), audio.getAttribute('preload'), audio.hasAttribute('controls')]).toEqual([
    'zelvanto://localhost/x/nota.opus',
    'auto',
    false,
  ]);
});

test('a note from stopped through playing and paused to its end', () => {
  const player = mount();
  expect(player.state()).toEqual({ glyph: '▶', label: 'Reproducir', fill: '0%', time: '0:00' });

  player.metadata(125);
  expect(player.state()).toEqual({ glyph: '▶', label: 'Reproducir', fill: '0%', time: '2:05' });

  player.play();
  expect(player.state()).toEqual({ glyph: '❚❚', label: 'Pausar', fill: '0%', time: '0:00' });
  player.at(25);
  expect(player.state()).toEqual({ glyph: '❚❚', label: 'Pausar', fill: '20%', time: '0:25' });

  player.pause();
  expect(player.state()).toEqual({ glyph: '▶', label: 'Reproducir', fill: '20%', time: '0:25' });

  player.play();
  player.at(125);
  player.pause('ended');
  expect(player.state()).toEqual({ glyph: '▶', label: 'Reproducir', fill: '100%', time: '2:05' });
});

test('labels follow the language', () => {
  const player = mount('en');
  expect(player.state().label).toBe('Play');
  player.play();
  expect(player.state().label).toBe('Pause');
});

test('a press before the chat made the note makes it and starts it; a press then pauses a playing one', () => {
  const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue();
  const pause = vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  const { container } = render(<AudioPlayer src="zelvanto://localhost/x/nota.opus" locale="es" />);
  fireEvent.click(container.querySelector('.audio-btn')!);
  const audio = container.querySelector('audio')!;
  expect(audio.getAttribute('src')).toBe('zelvanto://localhost/x/nota.opus');
  expect(play.mock.instances).toEqual([audio]);
  Object.defineProperty(audio, 'paused', { value: false });
  fireEvent.play(audio);
  fireEvent.click(container.querySelector('.audio-btn')!);
  expect([play.mock.calls.length, pause.mock.instances]).toEqual([1, [audio]]);
});

test('a refused start is caught quietly and leaves the play state', async () => {
  const refused = Promise.reject(new DOMException('not allowed', 'NotAllowedError'));
  const caught = vi.spyOn(refused, 'catch');
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockReturnValue(refused);
  const player = mount();
  fireEvent.click(player.button);
  await act(async () => {});
  expect(caught).toHaveBeenCalled();
  expect(player.state().glyph).toBe('▶');
});

test('a length that arrives after the metadata, as the web view reports it for Ogg notes, still fills the bar', () => {
  const player = mount();
  act(() => player.metadata(Number.NaN));
  act(() => player.lengthChanged(4));
  expect(player.state().time).toBe('0:04');
  act(() => player.play());
  act(() => player.at(1));
  expect(player.state().fill).toBe('25%');
});

describe('a playing note that waits for data', () => {
  // The web view's player can pause itself to buffer a note it already holds whole and stay silent.
  test.each([
    { name: 'it holds the note whole and stands still: started again', loaded: 4, moves: false, pausedMeanwhile: false, again: true },
    { name: 'it still loads: left to its loading', loaded: 2, moves: false, pausedMeanwhile: false, again: false },
    { name: 'it goes on by itself: left alone', loaded: 4, moves: true, pausedMeanwhile: false, again: false },
    { name: 'it was paused meanwhile: stays paused', loaded: 4, moves: false, pausedMeanwhile: true, again: false },
  ])('$name', ({ loaded, moves, pausedMeanwhile, again }) => {
    vi.useFakeTimers();
    try {
      const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue();
      const pause = vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
      const player = mount();
      player.metadata(4);
      player.loaded(loaded);
      player.play();
      player.at(0.02);
      fireEvent.waiting(player.audio);
      if (moves) player.at(0.3);
      if (pausedMeanwhile) player.pause();
      act(() => vi.advanceTimersByTime(1000));
      expect([pause.mock.calls.length, play.mock.calls.length]).toEqual(again ? [1, 1] : [0, 0]);
    } finally {
      vi.useRealTimers();
    }
  });
});

test('far from the view, a note never started lets its element go and keeps showing its length; a started one keeps it', () => {
  const load = vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
  const player = mount();
  const slot = player.container.firstElementChild!;
  const release = () => {
    let released: boolean | undefined;
    act(() => {
      released = playerAt(slot)!.release();
    });
    return released;
  };
  act(() => player.metadata(4));
  expect(release()).toBe(true);
  expect([slot.querySelector('audio'), load.mock.instances]).toEqual([null, [player.audio]]);
  expect(player.state().time).toBe('0:04');
  // Made again, and started: it stays.
  act(() => playerAt(slot)!.make());
  const again = slot.querySelector('audio')!;
  Object.defineProperty(again, 'currentTime', { value: 1.5 });
  expect(release()).toBe(false);
  expect(slot.querySelector('audio')).toBe(again);
});

test('a length no longer known, as when a note lets its player go, leaves the one it had', () => {
  const player = mount();
  act(() => player.metadata(4));
  act(() => player.lengthChanged(Number.NaN));
  expect(player.state().time).toBe('0:04');
});
