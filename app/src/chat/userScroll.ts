import { followingScroll } from '../search/scroll';

/**
 * How long after the user's last scrolling input, or the last move of the view that the page did not
 * make itself, the page leaves the scroll position alone. Setting it while the web view runs a
 * smooth scroll (a wheel click, PageDown, End) cancels that scroll, and a cancelled scroll never
 * changes the position: the user's input would be lost without a trace.
 */
export const quietMs = 300;

/** What the page knows of the user's scrolling at one moment. */
export interface ViewActivity {
  /** When the user last gave scrolling input, or the view last moved by anything but the page itself. */
  readonly lastMoveAt: number;
  /** Whether a press or a touch on the scrolling area is held (its scroll bar may be being dragged). */
  readonly held: boolean;
  /** Whether the page's own smooth scroll to a search hit, a day or the end is under way. */
  readonly following: boolean;
}

/**
 * How many milliseconds the page must wait before it may set the scroll position without cutting
 * a scroll short: 0 when it may now. While a press is held or a scroll is followed the answer is a
 * full quiet time, after which the caller looks again.
 */
export function viewWait(activity: ViewActivity, now: number, quiet = quietMs): number {
  if (activity.held || activity.following) return quiet;
  return Math.max(0, activity.lastMoveAt + quiet - now);
}

/** Keys that scroll the view when no field has the focus. */
const scrollKeys = new Set(['PageUp', 'PageDown', 'Home', 'End', 'ArrowUp', 'ArrowDown', ' ']);

/** The user's scrolling of one area, as the page's background work sees it (see watchUserScroll). */
export interface UserScroll {
  /** How long to wait before the page may set the scroll position (see viewWait). */
  wait(): number;
  /** Tells that the page has just set the scroll position itself: the scroll event this causes is not the user's. */
  moved(): void;
  /** Ends this watch. */
  stop(): void;
}

interface Watch {
  activity: { lastMoveAt: number; held: boolean };
  // The position the page last set; a scroll event that finds it there is the page's own.
  ownTop: number;
  users: number;
  stop: () => void;
}

const watches = new WeakMap<HTMLElement, Watch>();

function startWatch(scroller: HTMLElement): Watch {
  const activity = { lastMoveAt: Number.NEGATIVE_INFINITY, held: false };
  const touched = () => {
    activity.lastMoveAt = performance.now();
  };
  const release = () => {
    activity.held = false;
    touched();
  };
  const press = () => {
    activity.held = true;
    touched();
  };
  const onKey = (event: KeyboardEvent) => {
    if (scrollKeys.has(event.key)) touched();
  };
  const onScroll = () => {
    if (scroller.scrollTop !== watch.ownTop) touched();
  };
  const view = scroller.ownerDocument.defaultView ?? window;
  const onScroller = [
    ['wheel', touched],
    ['pointerdown', press],
    ['touchstart', press],
    ['scroll', onScroll],
  ] as const;
  const onWindow = [
    ['pointerup', release],
    ['pointercancel', release],
    ['touchend', release],
    ['touchcancel', release],
    ['blur', release],
  ] as const;
  onScroller.forEach(([type, listener]) => scroller.addEventListener(type, listener, { passive: true }));
  onWindow.forEach(([type, listener]) => view.addEventListener(type, listener, { capture: true, passive: true }));
  view.addEventListener('keydown', onKey, { capture: true, passive: true });
  const watch: Watch = {
    activity,
    ownTop: Number.NaN,
    users: 0,
    stop: () => {
      onScroller.forEach(([type, listener]) => scroller.removeEventListener(type, listener));
      onWindow.forEach(([type, listener]) => view.removeEventListener(type, listener, { capture: true }));
      view.removeEventListener('keydown', onKey, { capture: true });
    },
  };
  return watch;
}

/**
 * Watches the user's scrolling of `scroller` (wheel, scrolling keys, a press or touch on the area,
 * and every move of the view the page did not make), so that background work that sets the scroll
 * position (holding the view while days above it are laid out, following the end) waits until the
 * user has been still for a while. Every watch of one area shares its listeners.
 */
export function watchUserScroll(scroller: HTMLElement): UserScroll {
  let watch = watches.get(scroller);
  if (watch === undefined) {
    watch = startWatch(scroller);
    watches.set(scroller, watch);
  }
  const shared = watch;
  shared.users++;
  let stopped = false;
  return {
    wait: () => viewWait({ ...shared.activity, following: followingScroll() }, performance.now()),
    moved: () => {
      shared.ownTop = scroller.scrollTop;
    },
    stop: () => {
      if (stopped) return;
      stopped = true;
      if (--shared.users > 0) return;
      shared.stop();
      watches.delete(scroller);
    },
  };
}
