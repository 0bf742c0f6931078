import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { giveMediaNear, watchPlayer } from './nearMedia';

// A column of 20 days, 400 px each, with one photo, voice note or video per day in turn, in a view
// 600 px high whose top starts at `scrollTop`. Geometry is stubbed: the test DOM lays nothing out.
// A voice note or video is the element that stands in its place, with a player that counts what
// the chat asks of it; the notes in `started` were played and keep their element.
function chat(scrollTop: number) {
  const scroller = document.createElement('main');
  const list = document.createElement('div');
  scroller.append(list);
  document.body.append(scroller);
  const view = { top: 0, height: 600, scrollTop };
  const box = (top: number, height: number) => () => ({ top, bottom: top + height, height }) as DOMRect;
  scroller.getBoundingClientRect = box(0, view.height);
  const made = new Set<number>();
  const started = new Set<number>();
  const calls = { make: 0, release: 0 };
  for (let index = 0; index < 20; index++) {
    const day = document.createElement('div');
    day.getBoundingClientRect = () => box(index * 400 - view.scrollTop, 400)();
    const media = document.createElement(['img', 'div', 'span'][index % 3]!);
    media.setAttribute('data-src', `zelvanto://localhost/a/${index}`);
    if (index % 3 !== 0) {
      watchPlayer(media, {
        make: () => {
          calls.make++;
          made.add(index);
        },
        release: () => {
          calls.release++;
          return !started.has(index) && made.delete(index);
        },
      });
    }
    day.append(media);
    list.append(day);
  }
  const given = () =>
    Array.from(list.children, (day, index) => (day.firstElementChild!.hasAttribute('src') || made.has(index) ? index : -1)).filter((index) => index >= 0);
  const scrollTo = (top: number) => {
    view.scrollTop = top;
    scroller.dispatchEvent(new Event('scroll'));
  };
  return { list, scroller, given, scrollTo, started, calls };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('photos get their address, voice notes and videos their elements, only near the view', () => {
  // The view plus 1000 px (more than a screen) above and below it.
  test.each([
    { at: 0, given: [0, 1, 2, 3, 4] },
    { at: 4000, given: [7, 8, 9, 10, 11, 12, 13, 14] },
    { at: 7400, given: [16, 17, 18, 19] },
  ])('a view at $at px gives days $given', ({ at, given }) => {
    const view = chat(at);
    giveMediaNear(view.list, view.scroller);
    vi.runAllTimers();
    expect(view.given()).toEqual(given);
  });

  test('a scroll gives the days it comes near; far voice notes and videos never started let their elements go', () => {
    const view = chat(0);
    const stop = giveMediaNear(view.list, view.scroller);
    vi.runAllTimers();
    // The voice note of day 4 has been started.
    view.started.add(4);
    view.scrollTo(4000);
    vi.runAllTimers();
    // Day 1 is more than three reaches (3000 px) above the view: its voice note lets its element go.
    expect(view.given()).toEqual([0, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14]);
    expect(view.calls).toEqual({ make: 9, release: 1 });
    view.scrollTo(7400);
    vi.runAllTimers();
    // Photos keep their address, and so does the started note; days 2, 7 and 8 are now far. The
    // started note is asked at every look, and every player near the view was made once.
    expect(view.given()).toEqual([0, 3, 4, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19]);
    expect(view.calls).toEqual({ make: 12, release: 5 });
    stop();
    view.scrollTo(0);
    vi.runAllTimers();
    expect(view.given()).toHaveLength(13);
  });

  test('photos at once, voice notes and videos one per task, and only those still near at the last look', () => {
    const view = chat(0);
    giveMediaNear(view.list, view.scroller);
    // Days 0 to 4 are near: photos on days 0 and 3, voice notes on 1 and 4, a video on 2.
    expect(view.given()).toEqual([0, 3]);
    vi.advanceTimersToNextTimer();
    expect(view.given()).toEqual([0, 1, 3]);
    // Days 2 and 4 are no longer near when their turn comes; day 1 is far and gives its address back.
    view.scrollTo(4000);
    expect(view.given()).toEqual([0, 3, 9, 12]);
    vi.runAllTimers();
    expect(view.given()).toEqual([0, 3, 7, 8, 9, 10, 11, 12, 13, 14]);
  });

  test('while the view moves, photos get their address at once and voice notes and videos wait until it is still', () => {
    const view = chat(0);
    giveMediaNear(view.list, view.scroller);
    vi.runAllTimers();
    for (const top of [1000, 2000, 3000, 4000]) {
      view.scrollTo(top);
      vi.advanceTimersByTime(100);
    }
    // Days 7 to 14 are near: their photos are there, their notes and videos not yet.
    expect(view.given().filter((day) => day >= 7)).toEqual([9, 12]);
    vi.advanceTimersByTime(49);
    expect(view.given().filter((day) => day >= 7)).toEqual([9, 12]);
    vi.runAllTimers();
    expect(view.given().filter((day) => day >= 7)).toEqual([7, 8, 9, 10, 11, 12, 13, 14]);
  });

  test('an element whose address changed gets the new one when near', () => {
    const view = chat(0);
    giveMediaNear(view.list, view.scroller);
    const first = view.list.querySelector('img')!;
    first.setAttribute('data-src', 'zelvanto://localhost/b/0.jpg');
    window.dispatchEvent(new Event('resize'));
    expect(first.getAttribute('src')).toBe('zelvanto://localhost/b/0.jpg');
  });
});
