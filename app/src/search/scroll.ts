/** How long an element keeps the `flash` class; the stylesheet's highlight runs as long. */
export const flashMs = 1300;

/**
 * How many frames, and how many milliseconds at least, a place must stay the same before a scroll
 * counts as ended: on a busy machine a smooth scroll can stand still for a frame or two.
 */
const settledFrames = 5;
const settledMs = 150;
/** Smooth scrolls to one element at most: the first and the ones that put it right. */
const scrollRounds = 5;
/** Frames after which a scroll that has not ended is no longer followed. */
const followedFrames = 1200;

// The scroll now followed; a newer one ends the follow-up of the one before.
let followed = 0;
let following = false;

/** Whether a scroll to an element or to the end is still under way (see follow). */
export function followingScroll(): boolean {
  return following;
}

/**
 * Follows a smooth scroll of `area` until `distance()` (how far the view still is from where the
 * scroll should end) is at most half a pixel. Parts of a long chat that were not laid out yet stand
 * in for an estimated height and take their real one while the scroll passes them, so a scroll may
 * end short: once the distance has stayed the same for a while, `again()` scrolls once more from
 * there. The follow-up ends at half a pixel, after a few rounds (a target at the chat's start or
 * end never gets nearer), at the user's own wheel, key, press or touch in the area, or at a newer
 * scroll.
 */
function follow(area: Element, distance: () => number, again: () => void): void {
  const scroll = ++followed;
  const takeOver = () => {
    if (scroll !== followed) return;
    followed++;
    following = false;
  };
  const inputs = ['wheel', 'keydown', 'pointerdown', 'touchstart'] as const;
  inputs.forEach((type) => area.addEventListener(type, takeOver, { passive: true }));
  following = true;
  const end = () => {
    inputs.forEach((type) => area.removeEventListener(type, takeOver));
    if (scroll === followed) following = false;
  };

  let rounds = 1;
  let last = Number.NaN;
  let still = 0;
  let stillSince = performance.now();
  let frames = 0;
  const frame = () => {
    if (scroll !== followed || !area.isConnected || ++frames > followedFrames) return end();
    const now = distance();
    if (Number.isNaN(now)) return end();
    if (now !== last) [still, stillSince] = [0, performance.now()];
    else still++;
    last = now;
    if (still < settledFrames || performance.now() - stillSince < settledMs) {
      window.requestAnimationFrame(frame);
      return;
    }
    if (Math.abs(now) <= 0.5 || rounds >= scrollRounds) return end();
    rounds++;
    [still, stillSince] = [0, performance.now()];
    again();
    window.requestAnimationFrame(frame);
  };
  window.requestAnimationFrame(frame);
}

/** Scrolls the chat's message area smoothly to its end, and follows the scroll until it is there. */
export function scrollToEnd(area: HTMLElement): void {
  const toEnd = () => area.scrollTo({ top: area.scrollHeight, behavior: 'smooth' });
  toEnd();
  follow(area, () => area.scrollHeight - area.scrollTop - area.clientHeight, toEnd);
}

/**
 * Scrolls the element with this id smoothly to the middle of the view; with `flash`, marks it for
 * 1300 ms. Each flash has its own timer, so a second flash within that time ends with the first
 * one's timer. No element with the id: nothing happens.
 */
export function scrollToElement(id: string, flash = false): void {
  const element = document.getElementById(id);
  if (element === null) return;
  // Marked before the scroll starts: the scroll lays the page out now, while the web view waits for
  // its next frame, and that frame then only draws the flash instead of also laying it out.
  if (flash) {
    element.classList.add('flash');
    window.setTimeout(() => element.classList.remove('flash'), flashMs);
  }
  const toMiddle = () => element.scrollIntoView({ block: 'center', behavior: 'smooth' });
  toMiddle();
  const area = element.parentElement?.closest('.chat-body');
  if (area) {
    const offMiddle = () => {
      if (!element.isConnected) return Number.NaN;
      const box = element.getBoundingClientRect();
      const view = area.getBoundingClientRect();
      return (box.top + box.bottom) / 2 - (view.top + view.bottom) / 2;
    };
    follow(area, offMiddle, toMiddle);
  }
}
