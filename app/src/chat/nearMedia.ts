import { firstBelow } from './layDays';

/**
 * The attribute that holds an address until the chat gives it: on a photo or sticker, and on the
 * element that stands in the place of a voice note or video (see Player).
 */
const waitingSrcAttribute = 'data-src';

/** How far above and below the view media get their address or are made: a screen, and at least this. */
const nearPx = 1000;

/**
 * How many times that reach a voice note or video may be away from the view and keep its element:
 * further away, one that was never started lets it go (see giveMediaNear).
 */
const keepReaches = 3;

/** How long the view must have stayed where it is before voice notes and videos near it are made. */
const stillMs = 150;

/**
 * A voice note or a video, seen from the chat: it makes its media element only when the chat tells
 * it that it is near the view, and lets it go again when told it is far. WebKit's cost of making a
 * media element grows with the number of media elements the page holds (some 0.3 ms each with 2,000
 * of them, 4 ms with 12,000, made or still to be collected): a chat of 20,000 messages, a third of
 * them voice notes and a tenth videos, took 38–64 s to open while each had its element.
 */
export interface Player {
  /** Makes the media element with its address (a video also with the web view's controls). */
  make(): void;
  /** Lets the media element go when it was never started or stands at its very beginning; whether it did. */
  release(): boolean;
}

// The players by the element that stands in their place and holds their address in `data-src`.
const players = new WeakMap<Element, Player>();

/** Lets the chat make and release `player`, which stands at `slot`; gives back what ends that. */
export function watchPlayer(slot: Element, player: Player): () => void {
  players.set(slot, player);
  return () => {
    if (players.get(slot) === player) players.delete(slot);
  };
}

/** The player that stands at `slot`, as the chat sees it; for the players' own tests. */
export function playerAt(slot: Element): Player | undefined {
  return players.get(slot);
}

/** Gives a photo or sticker the address waiting in its `data-src`, unless it has it already. */
function giveAddress(image: Element): void {
  const src = image.getAttribute(waitingSrcAttribute);
  if (src !== null && image.getAttribute('src') !== src) image.setAttribute('src', src);
}

/**
 * Gives the photos and stickers in the day blocks of `list` their address (from `data-src`) once
 * their day is near the view of `scroller`, and makes the voice notes and videos there (see
 * Player): at once, at every scroll and when the window changes size. From there the web view's own
 * loading takes over: lazy for images, the preload hint for voice notes and videos.
 *
 * WebKit looks at every image that waits in its lazy loading at every frame: with the thousands of
 * photos of a long chat that costs the page some 10 ms a frame. It makes a media player for every
 * audio element that has an address, whatever its preload hint: a chat of 123 voice notes took
 * 7–18 s to open. And it builds the controls of every video that has them, even without an
 * address: 123 videos took 5 s, 1,500 took 90–120 s and 10 GB. An image without an address costs
 * nothing. One whose address changed (another archive's media) gets the new one.
 *
 * Photos keep their address. A voice note or video far from the view again (`keepReaches` times
 * the reach) lets its element go if it was never started: scrolling through a chat of a few
 * hundred notes ran the web view out of open files where a process may have 1,024, and its players
 * began to fail. One that was started keeps its element, and so its place in the note.
 *
 * Returns a function that stops watching.
 */
export function giveMediaNear(list: HTMLElement, scroller: HTMLElement): () => void {
  // Making a voice note or a video holds the page for a tenth of a second or more (its media
  // player, a video's controls): they are made one per task, the page answering in between. Only
  // the ones near the view at the last look wait their turn, each with the day that holds it.
  const waiting = new Map<Player, Element>();
  // The voice notes and videos made here, by the day that holds each.
  const holding = new Map<Player, Element>();
  let timer: number | undefined;
  // While the view moves the making waits: at a few notes a screen, making them on the way held
  // every frame of a fast scroll.
  let movedAt = Number.NEGATIVE_INFINITY;
  const makeNext = () => {
    timer = undefined;
    const [next] = waiting;
    if (next === undefined) return;
    const still = Date.now() - movedAt;
    if (still < stillMs) {
      timer = window.setTimeout(makeNext, stillMs - still);
      return;
    }
    const [player, day] = next;
    waiting.delete(player);
    player.make();
    holding.set(player, day);
    if (waiting.size > 0) timer = window.setTimeout(makeNext);
  };
  const give = () => {
    waiting.clear();
    const days = list.children;
    const view = scroller.getBoundingClientRect();
    const reach = Math.max(view.height, nearPx);
    const keep = reach * keepReaches;
    holding.forEach((day, player) => {
      const box = day.getBoundingClientRect();
      const far = box.bottom < view.top - keep || box.top > view.bottom + keep;
      if (far && player.release()) holding.delete(player);
    });
    for (let index = firstBelow(days, view.top - reach); index < days.length; index++) {
      const day = days[index]!;
      if (day.getBoundingClientRect().top > view.bottom + reach) break;
      day.querySelectorAll(`[${waitingSrcAttribute}]`).forEach((element) => {
        const player = players.get(element);
        if (player === undefined) giveAddress(element);
        else if (!holding.has(player)) waiting.set(player, day);
      });
    }
    if (waiting.size > 0 && timer === undefined) timer = window.setTimeout(makeNext);
  };
  const onScroll = () => {
    movedAt = Date.now();
    give();
  };
  give();
  scroller.addEventListener('scroll', onScroll, { passive: true });
  window.addEventListener('resize', give);
  return () => {
    scroller.removeEventListener('scroll', onScroll);
    window.removeEventListener('resize', give);
    window.clearTimeout(timer);
    waiting.clear();
    holding.clear();
  };
}
