import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { scrollToElement, scrollToEnd } from './scroll';

let target: HTMLElement;
let scrolled: ReturnType<typeof vi.fn<(options?: boolean | ScrollIntoViewOptions) => void>>;

beforeEach(() => {
  // The flash's timers only; the follow-up frames of a scroll have tests of their own below.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  document.body.innerHTML = '<main class="chat-body"><div id="m7">hola</div><div id="day-2024-03-05"></div></main>';
  target = document.getElementById('m7')!;
  scrolled = vi.fn<(options?: boolean | ScrollIntoViewOptions) => void>();
  Element.prototype.scrollIntoView = scrolled;
});

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

test('centred and smooth; with flash the class stays for exactly 1300 ms', () => {
  scrollToElement('m7', true);
  expect(scrolled).toHaveBeenCalledExactlyOnceWith({ block: 'center', behavior: 'smooth' });
  expect(scrolled.mock.contexts[0]).toBe(target);
  vi.advanceTimersByTime(1299);
  expect(target.classList.contains('flash')).toBe(true);
  vi.advanceTimersByTime(1);
  expect(target.classList.contains('flash')).toBe(false);
});

test('without flash: scrolls, no class and no timer', () => {
  scrollToElement('day-2024-03-05');
  expect(scrolled).toHaveBeenCalledTimes(1);
  expect(document.getElementById('day-2024-03-05')!.className).toBe('');
  expect(vi.getTimerCount()).toBe(0);
});

test('a second flash within the time keeps the first timer, which ends both', () => {
  scrollToElement('m7', true);
  vi.advanceTimersByTime(1000);
  scrollToElement('m7', true);
  expect(vi.getTimerCount()).toBe(2);
  vi.advanceTimersByTime(300);
  expect(target.classList.contains('flash')).toBe(false);
  // The second timer still runs to its end and finds nothing left to remove.
  vi.advanceTimersByTime(1000);
  expect(vi.getTimerCount()).toBe(0);
  expect(target.classList.contains('flash')).toBe(false);
});

test('an id that is not in the document: nothing scrolls, nothing is scheduled', () => {
  scrollToElement('m404', true);
  expect(scrolled).not.toHaveBeenCalled();
  expect(vi.getTimerCount()).toBe(0);
});

const rect = (top: number, height: number) => ({ top, bottom: top + height }) as DOMRect;
const smooth = { block: 'center', behavior: 'smooth' };

function followedLayout(tops: number[]) {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
  const area = document.querySelector('.chat-body') as HTMLElement;
  area.getBoundingClientRect = () => rect(0, 600);
  // The element's place at each frame, the last one for good.
  target.getBoundingClientRect = () => rect(tops.length > 1 ? tops.shift()! : tops[0]!, 40);
  return area;
}

// Once the element's place has stayed put for five frames and 150 ms, the scroll has ended and is checked.
test.each([
  { why: 'it ended 40 px below the middle', tops: [3000, 1500, 320], calls: 2 },
  { why: 'it ended far off, out of view', tops: [3000, 9000], calls: 2 },
  { why: 'it ended in the middle', tops: [3000, 1500, 280], calls: 1 },
  { why: 'it ended half a pixel off', tops: [3000, 280.5], calls: 1 },
])('a smooth scroll that ended off the middle is made again: $why ($calls)', ({ tops, calls }) => {
  const area = followedLayout(tops);
  // A scroll made again puts the element in the middle.
  scrolled.mockImplementation(() => {
    area.scrollTop += 1;
    if (scrolled.mock.calls.length > 1) tops.splice(0, tops.length, 280);
  });
  scrollToElement('m7');
  vi.advanceTimersByTime(16 * 100);
  expect(scrolled.mock.calls).toEqual(Array(calls).fill([smooth]));
  expect(vi.getTimerCount()).toBe(0);
});

test('an element that never gets to the middle (at the chat’s end) is given up after five scrolls', () => {
  followedLayout([500]);
  scrollToElement('m7');
  vi.advanceTimersByTime(16 * 200);
  expect(scrolled).toHaveBeenCalledTimes(5);
  expect(vi.getTimerCount()).toBe(0);
});

test.each(['wheel', 'keydown', 'pointerdown', 'touchstart'])('the user’s %s in the area ends the follow-up', (type) => {
  const area = followedLayout([3000, 1500, 320]);
  scrollToElement('m7');
  vi.advanceTimersByTime(16);
  area.dispatchEvent(new Event(type));
  vi.advanceTimersByTime(16 * 100);
  expect(scrolled).toHaveBeenCalledTimes(1);
});

test('a newer scroll ends the follow-up of the one before', () => {
  followedLayout([100]);
  const day = document.getElementById('day-2024-03-05')!;
  day.getBoundingClientRect = () => rect(280, 40);
  scrollToElement('m7');
  vi.advanceTimersByTime(16);
  scrollToElement('day-2024-03-05');
  vi.advanceTimersByTime(16 * 100);
  expect(scrolled.mock.contexts).toEqual([target, day]);
});

test('the end: a smooth scroll that ended short of it is made again until nothing is left below', () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
  const area = document.querySelector('.chat-body') as HTMLElement;
  // The days at the end take their real height on arrival: 5,000 px more than their estimate.
  let height = 10_000;
  Object.defineProperty(area, 'scrollHeight', { get: () => height });
  Object.defineProperty(area, 'clientHeight', { get: () => 600 });
  const scrollTo = vi.fn((options: ScrollToOptions) => {
    area.scrollTop = Math.min(options.top!, height) - 600;
    height = 15_000;
  });
  area.scrollTo = scrollTo as typeof area.scrollTo;
  scrollToEnd(area);
  vi.advanceTimersByTime(16 * 100);
  expect(scrollTo.mock.calls).toEqual([[{ top: 10_000, behavior: 'smooth' }], [{ top: 15_000, behavior: 'smooth' }]]);
  expect(area.scrollHeight - area.scrollTop - area.clientHeight).toBe(0);
  expect(vi.getTimerCount()).toBe(0);
});
