import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { scrollToElement } from './scroll';

let target: HTMLElement;
let scrolled: ReturnType<typeof vi.fn<(options?: boolean | ScrollIntoViewOptions) => void>>;

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = '<div id="m7">hola</div><div id="day-2024-03-05"></div>';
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
