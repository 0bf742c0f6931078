import { followingScroll } from '../search/scroll';

/** The class that gives a day block its ordinary layout (see `.day` in the stylesheet). */
export const laidClass = 'laid';

/** What fills a day's rows in, giving back what takes their content out again. */
type Fill = () => () => void;

/** The fills of day blocks not laid out yet (see fillWhenLaid). */
const waitingFills = new WeakMap<Element, () => void>();

/** What gives the rows of a day block their ids (names them), and which ids they are. */
export interface Naming {
  readonly name: () => void;
  /** Whether one of the rows is to bear this id. */
  readonly holds: (id: string) => boolean;
}

/** The namings of the day blocks whose rows have no ids yet, in the order they were drawn. */
const unnamedDays = new Map<Element, Naming>();

/**
 * Keeps the separator and rows of `day` (a day block not laid out yet) out of the page until layDay
 * lets them in: the block gets a shadow root without a slot, so they stay in the document (ids,
 * order, text) but WebKit neither styles nor lays them out, and the block stands in for its
 * estimated height (see `.day` in the stylesheet). Hidden by `display: none` instead, every row was
 * still styled: at 50,000 messages the first style and layout took 130-280 ms, against 30-60 ms so.
 */
export function holdBack(day: Element): void {
  if (!day.classList.contains(laidClass) && day.shadowRoot === null) day.attachShadow({ mode: 'open' });
}

/**
 * Fills the rows of `day` (a day block) now when it is laid out, else once it is (see layDay), and
 * until then holds them back. A day not laid out draws nothing, so its rows need no content until
 * then: for a long chat, making every row's bubble, text and meta line before the first frame took
 * a third of the time it took to show. `naming` gives the rows their ids: at once when the day is
 * laid out, else when it is laid out, shortly after the first frame (see layOutDays) or before the
 * page looks one of them up (see nameRowsWithId), whichever comes first. Gives back what takes the
 * content out again, or forgets a fill and a naming still waiting.
 */
export function fillWhenLaid(day: Element, fill: Fill, naming: Naming): () => void {
  if (day.classList.contains(laidClass)) {
    naming.name();
    return fill();
  }
  holdBack(day);
  unnamedDays.set(day, naming);
  let undo: (() => void) | undefined;
  waitingFills.set(day, () => {
    undo = fill();
  });
  return () => {
    waitingFills.delete(day);
    unnamedDays.delete(day);
    undo?.();
  };
}

/** Gives the rows of `day` their ids, when they wait for them (see fillWhenLaid). */
export function nameDay(day: Element): void {
  const naming = unnamedDays.get(day);
  if (naming === undefined) return;
  unnamedDays.delete(day);
  naming.name();
}

/**
 * Names the rows of every day block that waits with a row to bear `id`: whatever looks a message
 * up by its id (a search hit) calls this first, and then finds the first row with it. Naming every
 * row at once instead took 0.5 s at 100,000 messages.
 */
export function nameRowsWithId(id: string): void {
  // A map may lose the entry it is at while it is walked.
  for (const [day, naming] of unnamedDays) if (naming.holds(id)) nameDay(day);
  // A row drawn again for other messages bears the id of the one before until its day is named.
  for (let found = document.getElementById(id); found?.parentElement && unnamedDays.has(found.parentElement); found = document.getElementById(id)) {
    nameDay(found.parentElement);
  }
}

/** Gives `day` its ordinary layout, its rows' content filled in first and then let into the page. */
export function layDay(day: Element): void {
  if (day.classList.contains(laidClass)) return;
  nameDay(day);
  const fill = waitingFills.get(day);
  waitingFills.delete(day);
  fill?.();
  day.shadowRoot?.append(day.ownerDocument.createElement('slot'));
  day.classList.add(laidClass);
}

/**
 * How long one piece of the background layout should hold the page, in milliseconds, beyond what
 * any piece costs (see nextLayPace). Longer than a frame, because each layout costs WebKit about the
 * same whatever it lays out (the more so the more days wait); the work waits whenever the view
 * moves, so scrolling does not feel it.
 */
export const layStepMs = 50;

/** The pace of the background layout: the batch of days for its next piece, from what the pieces so far took. */
export interface LayPace {
  readonly batch: number;
  /** How many days the last piece laid out, and how long it took. */
  readonly last?: { readonly days: number; readonly took: number };
  /** The shortest time a piece has taken. */
  readonly least: number;
  /** What a piece costs whatever it lays out, as far as the pieces tell: WebKit laying out the list again. */
  readonly fixed: number;
}

export const firstLayPace: LayPace = { batch: 1, least: Number.POSITIVE_INFINITY, fixed: 0 };

/**
 * The pace after a piece that laid out `days` days in `took` ms: the batch grows while a piece
 * takes less than `stepMs` beyond what any piece costs, and shrinks when one takes more than twice
 * that. That cost is a few milliseconds in a long chat, but some 60 ms when there are tens of
 * thousands of days (one message a day): with `stepMs` alone as the aim the batch then stayed at
 * one or two days, and 50,000 days took about an hour. Two pieces of different sizes tell it apart
 * from the days' own cost (never more than the shortest piece), so the first piece always doubles:
 * a day that is costly by itself still gets pieces of one day.
 */
export function nextLayPace(pace: LayPace, days: number, took: number, stepMs = layStepMs): LayPace {
  const least = Math.min(pace.least, took);
  let fixed = pace.fixed;
  const last = pace.last;
  if (last !== undefined && last.days !== days) {
    const perDay = (took - last.took) / (days - last.days);
    fixed = Math.min(least, Math.max(0, took - perDay * days));
  }
  const aim = stepMs + fixed;
  const grow = last === undefined || took < aim;
  const batch = grow ? pace.batch * 2 : took > 2 * aim ? Math.max(1, Math.floor(pace.batch / 2)) : pace.batch;
  return { batch, last: { days, took }, least, fixed };
}

/**
 * How long one piece of the background naming (see layOutDays) should hold the page, in
 * milliseconds: at 50,000 messages every id takes some 150-200 ms in all.
 */
const nameStepMs = 10;

/** How long the view must have stayed where it is before the background layout goes on. */
const stillMs = 150;
/** How often a waiting background layout looks again. */
const waitMs = 50;
/**
 * How far below the view a scroll lays out the days at least: beyond the distance at which the
 * chat's "↓" button shows (700 px), so that the distance is measured on real heights.
 */
const laidBelowPx = 1000;

/** Where in `days` (in document order, top to bottom) the first whose bottom lies below `top` is. */
export function firstBelow(days: ArrayLike<Element>, top: number): number {
  let [low, high] = [0, days.length];
  while (low < high) {
    const middle = (low + high) >> 1;
    if (days[middle]!.getBoundingClientRect().bottom > top) high = middle;
    else low = middle + 1;
  }
  return low;
}

/** The days from the one at the top of `scroller`'s view down to a screen below it, at least `laidBelowPx`. */
function daysNearView(days: readonly Element[], scroller: HTMLElement): Element[] {
  const view = scroller.getBoundingClientRect();
  const bottom = view.bottom + Math.max(view.height, laidBelowPx);
  const near: Element[] = [];
  for (let index = firstBelow(days, view.top); index < days.length; index++) {
    const day = days[index]!;
    if (day.getBoundingClientRect().top > bottom) break;
    near.push(day);
  }
  return near;
}

/**
 * Runs `lay` (which lays out some of `days`) and moves `scroller` by as much as the day at the top
 * of its view moved, so that what is on the screen stays where it is when days above it take their
 * real heights. A scroll position may be rounded to whole pixels: `leftOver` is what an earlier
 * call left over, made up here, and the answer is what this one leaves, so that the rounding does
 * not add up.
 */
function holdingView(days: readonly Element[], scroller: HTMLElement, lay: () => void, leftOver = 0): number {
  const anchor = days[firstBelow(days, scroller.getBoundingClientRect().top)];
  const anchorTop = anchor?.getBoundingClientRect().top;
  lay();
  if (anchor === undefined || anchorTop === undefined) return 0;
  const wanted = anchorTop - leftOver;
  const moved = anchor.getBoundingClientRect().top - wanted;
  if (Math.abs(moved) >= 0.5) scroller.scrollTop += moved;
  return anchor.getBoundingClientRect().top - wanted;
}

/**
 * Lays out the day block that holds `element` (a separator or a row) before something scrolls to
 * it, so that it has its real place; what is on the screen stays where it is.
 */
export function layDayOf(element: Element | null, scroller: HTMLElement): void {
  const day = element?.parentElement;
  if (!day?.parentElement || day.classList.contains(laidClass)) return;
  holdingView(Array.from(day.parentElement.children), scroller, () => layDay(day));
}

/**
 * Lays out the day blocks of `list`, the days near the view of `scroller` at once and the rest from
 * the top after the first frame, in pieces of about `stepMs` with the page free between them, until
 * every one has its ordinary layout. A long chat so draws its first screen at once, and the rest
 * follows within seconds without holding the page.
 *
 * Until then a day stands in for its estimated height and draws nothing; its separator and rows are
 * left out of the page's style (see holdBack), which for a long chat costs WebKit more than
 * anything else on opening. So every day is laid out before it can be seen: the days near the view
 * here, at every scroll and when the window changes size; a day that a search hit or a date jump
 * goes to through `layDayOf`; every day before a copy or a selection of everything. When a day is
 * laid out above the view, `scroller` is moved by the same amount in the same task, so what is on
 * the screen stays where it is. While the view is moving the background work waits.
 *
 * The rows of a day not laid out get their ids in the background too, from the top after the first
 * frame, in short pieces whether the view moves or not (giving ids costs WebKit no layout): giving
 * every row its id before the first frame made up a third of the time a long chat took to show.
 *
 * Returns a function that stops the work; the days already laid keep their layout.
 */
export function layOutDays(list: HTMLElement, scroller: HTMLElement, stepMs = layStepMs): () => void {
  const days = Array.from(list.children).filter((day) => !day.classList.contains(laidClass));
  let next = 0;
  let timer: number | undefined;
  let frame = 0;
  // A piece lays out one batch at once (see nextLayPace).
  let pace = firstLayPace;
  let leftOver = 0;
  let lastScrollTop = scroller.scrollTop;
  let movedAt = Number.NEGATIVE_INFINITY;
  const step = () => {
    // While the view moves (the user scrolls, or the view is on its way to a search hit or a day)
    // the work waits: setting the scroll position to hold the view would cut a smooth scroll short,
    // and each piece would hold up the frames of the scroll.
    const now = performance.now();
    if (scroller.scrollTop !== lastScrollTop) {
      lastScrollTop = scroller.scrollTop;
      movedAt = now;
    }
    if (followingScroll() || now - movedAt < stillMs) {
      timer = window.setTimeout(step, waitMs);
      return;
    }
    let took = 0;
    let laidNow = 0;
    leftOver = holdingView(
      days,
      scroller,
      () => {
        while (next < days.length && days[next]!.classList.contains(laidClass)) next++;
        const end = Math.min(days.length, next + pace.batch);
        laidNow = end - next;
        for (; next < end; next++) layDay(days[next]!);
        // Laid out now, so the piece's time counts their layout.
        void list.offsetHeight;
        took = performance.now() - now;
      },
      leftOver,
    );
    pace = nextLayPace(pace, laidNow, took, stepMs);
    lastScrollTop = scroller.scrollTop;
    if (next < days.length) afterFrame();
    else stop();
  };
  // The next piece comes after a frame has been drawn: WebKit runs a chain of timers before it draws
  // again, so pieces one after the other would hold the frames (and the scrolls they carry) up for
  // as long as the work lasts.
  const afterFrame = () => {
    frame = window.requestAnimationFrame(() => {
      timer = window.setTimeout(step, 0);
    });
  };
  let nextName = 0;
  let nameFrame = 0;
  let nameTimer: number | undefined;
  const nameSome = () => {
    const start = performance.now();
    while (nextName < days.length && performance.now() - start < nameStepMs) nameDay(days[nextName++]!);
    if (nextName < days.length) nameAfterFrame();
  };
  const nameAfterFrame = () => {
    nameFrame = window.requestAnimationFrame(() => {
      nameTimer = window.setTimeout(nameSome, 0);
    });
  };
  // The days a scroll brings into view are laid out in the frame of its scroll event, before they
  // are drawn. From the day at the view's top down, so nothing above the view changes. Heard in the
  // capture phase of the window, so this comes before the page's own scroll handlers, which then
  // measure what lies below the view with real heights.
  const layNear = () => {
    for (const day of daysNearView(days, scroller)) layDay(day);
  };
  const onScroll = (event: Event) => {
    if (event.target === scroller) layNear();
  };
  // A day that draws nothing holds no text to select or copy either: selecting everything (its keys
  // outside a field) and a copy lay out every day still waiting first, the view held where it is.
  // WebKit ends a selection of everything at the last text drawn at that moment, so a copy alone
  // would come too late for it.
  const layAll = () => {
    const waiting = days.filter((day) => !day.classList.contains(laidClass));
    if (waiting.length > 0) holdingView(days, scroller, () => waiting.forEach(layDay));
  };
  const onKey = (event: KeyboardEvent) => {
    const selectsAll = event.key.toLowerCase() === 'a' && (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
    const inField = event.target instanceof HTMLElement && (event.target.isContentEditable || ['INPUT', 'TEXTAREA'].includes(event.target.tagName));
    if (selectsAll && !inField) layAll();
  };
  // Once every day is laid out, scrolls, keys and copies have nothing left to do here.
  const stop = () => {
    window.cancelAnimationFrame(frame);
    window.clearTimeout(timer);
    window.cancelAnimationFrame(nameFrame);
    window.clearTimeout(nameTimer);
    window.removeEventListener('scroll', onScroll, { capture: true });
    window.removeEventListener('resize', layNear);
    document.removeEventListener('copy', layAll, { capture: true });
    document.removeEventListener('keydown', onKey, { capture: true });
  };
  layNear();
  window.addEventListener('scroll', onScroll, { capture: true, passive: true });
  window.addEventListener('resize', layNear);
  document.addEventListener('copy', layAll, { capture: true });
  document.addEventListener('keydown', onKey, { capture: true });
  // The background work starts once the first frame is drawn, so it never holds that frame up.
  nameAfterFrame();
  afterFrame();
  return stop;
}
