import { scrollToEnd } from '../search/scroll';
import { watchUserScroll } from './userScroll';

/** What tells whether the user wants the end of the chat in view. */
export type EndSign =
  | { readonly kind: 'end key' }
  /** A scroll event: the position before and now, and how much lies below the view now. */
  | { readonly kind: 'scroll'; readonly lastTop: number; readonly top: number; readonly below: number };

/**
 * Whether the user wants the end in view after `sign`: the End key, or a scroll that reaches the end
 * (whatever brought it there: the wheel, the scroll bar, the "↓" button), say yes; a scroll upwards
 * says no. A scroll downwards that stops short (the End key's own, which aimed at the end as it
 * stood when the key was pressed) changes nothing.
 */
export function wantsEnd(wanted: boolean, sign: EndSign): boolean {
  if (sign.kind === 'end key') return true;
  if (sign.below <= 1) return true;
  if (sign.top < sign.lastTop - 0.5) return false;
  return wanted;
}

/** How far from the end a scroll to it is smooth, in views; nearer, the page jumps there at once. */
const smoothBeyondViews = 1;

/**
 * Keeps the view of `scroller` at its end while the user wants it there (see wantsEnd) and what lies
 * below grows: photos take their height only once loaded, and the End key or a scroll bar dragged to
 * the bottom would stop short. The page moves the view only once the user has been still for a
 * while (see watchUserScroll); a long way smoothly, as the "↓" button does. Returns what stops it.
 */
export function followEnd(list: HTMLElement, scroller: HTMLElement): () => void {
  const user = watchUserScroll(scroller);
  let wanted = false;
  let lastTop = scroller.scrollTop;
  let timer: number | undefined;
  const below = () => scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight;
  const check = () => {
    window.clearTimeout(timer);
    timer = undefined;
    if (!wanted || below() <= 0.5) return;
    const wait = user.wait();
    if (wait > 0) {
      timer = window.setTimeout(check, wait);
      return;
    }
    if (below() > smoothBeyondViews * scroller.clientHeight) scrollToEnd(scroller);
    else {
      scroller.scrollTop = scroller.scrollHeight;
      user.moved();
    }
  };
  const onScroll = () => {
    wanted = wantsEnd(wanted, { kind: 'scroll', lastTop, top: scroller.scrollTop, below: below() });
    lastTop = scroller.scrollTop;
    if (wanted) check();
  };
  const onKey = (event: KeyboardEvent) => {
    const target = event.target;
    const inField = target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));
    if (event.key !== 'End' || event.altKey || event.shiftKey || inField) return;
    wanted = wantsEnd(wanted, { kind: 'end key' });
    // After the key's own scroll has begun: this task then sees the key as the user's input.
    window.clearTimeout(timer);
    timer = window.setTimeout(check);
  };
  const resized = typeof ResizeObserver === 'undefined' ? undefined : new ResizeObserver(() => wanted && check());
  resized?.observe(list);
  scroller.addEventListener('scroll', onScroll, { passive: true });
  document.addEventListener('keydown', onKey, { capture: true, passive: true });
  return () => {
    resized?.disconnect();
    scroller.removeEventListener('scroll', onScroll);
    document.removeEventListener('keydown', onKey, { capture: true });
    window.clearTimeout(timer);
    user.stop();
  };
}
