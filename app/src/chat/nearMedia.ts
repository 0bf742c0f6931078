import { firstBelow } from './layDays';

/** The attribute in which AttachmentView and AudioPlayer write a media element's address. */
const waitingSrcAttribute = 'data-src';

/** How far above and below the view media get their address: a screen, and at least this. */
const nearPx = 1000;

/**
 * How many times that reach a voice note or video may be away from the view and keep its address:
 * further away, one that was never started gives it back (see giveMediaNear).
 */
const keepReaches = 3;

/**
 * Gives a media element the address waiting in its `data-src`, unless it has it already, and a
 * video the web view's controls with it: WebKit builds the controls of a video as soon as it has
 * the attribute, address or not (see giveMediaNear).
 */
export function giveAddress(element: Element): void {
  if (!waitsForAddress(element)) return;
  element.setAttribute('src', element.getAttribute(waitingSrcAttribute)!);
  if (element.localName === 'video') element.setAttribute('controls', '');
}

/**
 * Takes back the address of a voice note or video that was never started, and a video's controls,
 * and lets its media player go; it gets them again from its `data-src` when it comes near.
 */
function takeAddress(element: HTMLMediaElement): void {
  element.removeAttribute('src');
  element.removeAttribute('controls');
  element.load();
}

/** Whether a media element was never started, or was stopped at its very beginning. */
function untouched(element: HTMLMediaElement): boolean {
  return element.paused && element.currentTime === 0;
}

/** Whether an element's address waits in its `data-src` and it does not have it yet. */
function waitsForAddress(element: Element): boolean {
  const src = element.getAttribute(waitingSrcAttribute);
  return src !== null && element.getAttribute('src') !== src;
}

/**
 * Gives the media elements (photos, stickers, voice notes, videos) in the day blocks of `list`
 * their address (from `data-src`) once their day is near the view of `scroller`: at once, at every
 * scroll and when the window changes size. From there the web view's own loading takes over: lazy
 * for images, the preload hint for voice notes and videos.
 *
 * WebKit looks at every image that waits in its lazy loading at every frame: with the thousands of
 * photos of a long chat that costs the page some 10 ms a frame. It makes a media player for every
 * audio element that has an address, whatever its preload hint: a chat of 123 voice notes took
 * 7–18 s to open. And it builds the controls of every video that has them, even without an
 * address: 123 videos took 5 s, 1,500 took 90–120 s and 10 GB. An element without an address (and
 * a video without controls) costs nothing. One whose address changed (another archive's media)
 * gets the new one.
 *
 * Photos keep their address. A voice note or video far from the view again (`keepReaches` times
 * the reach) gives its address back if it was never started: each media player holds memory,
 * threads and two or three open files, and scrolling through a chat of a few hundred notes ran
 * the web view out of open files where a process may have 1,024, and its players began to fail.
 * One that was started keeps its player, and so its place in the note.
 *
 * Returns a function that stops watching.
 */
export function giveMediaNear(list: HTMLElement, scroller: HTMLElement): () => void {
  // A voice note or a video holds the page for a tenth of a second or more when it gets its
  // address (its media player, a video's controls): they get theirs one per task, the page
  // answering in between. Only the ones near the view at the last look wait their turn, each with
  // the day that holds it.
  const players = new Map<HTMLMediaElement, Element>();
  // The voice notes and videos given their address here, by the day that holds each.
  const holding = new Map<HTMLMediaElement, Element>();
  let timer: number | undefined;
  const giveNextPlayer = () => {
    timer = undefined;
    const [next] = players;
    if (next === undefined) return;
    const [element, day] = next;
    players.delete(element);
    giveAddress(element);
    holding.set(element, day);
    if (players.size > 0) timer = window.setTimeout(giveNextPlayer);
  };
  const give = () => {
    players.clear();
    const days = list.children;
    const view = scroller.getBoundingClientRect();
    const reach = Math.max(view.height, nearPx);
    const keep = reach * keepReaches;
    holding.forEach((day, element) => {
      const box = day.getBoundingClientRect();
      const far = box.bottom < view.top - keep || box.top > view.bottom + keep;
      if (!far || !untouched(element)) return;
      holding.delete(element);
      takeAddress(element);
    });
    for (let index = firstBelow(days, view.top - reach); index < days.length; index++) {
      const day = days[index]!;
      if (day.getBoundingClientRect().top > view.bottom + reach) break;
      day.querySelectorAll(`[${waitingSrcAttribute}]`).forEach((element) => {
        if (element.localName === 'img') giveAddress(element);
        else if (waitsForAddress(element)) players.set(element as HTMLMediaElement, day);
      });
    }
    if (players.size > 0 && timer === undefined) timer = window.setTimeout(giveNextPlayer);
  };
  give();
  scroller.addEventListener('scroll', give, { passive: true });
  window.addEventListener('resize', give);
  return () => {
    scroller.removeEventListener('scroll', give);
    window.removeEventListener('resize', give);
    window.clearTimeout(timer);
    players.clear();
    holding.clear();
  };
}
