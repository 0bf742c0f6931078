import { firstBelow } from './layDays';

/** The attribute in which AttachmentView writes a photo's or sticker's address. */
const waitingSrcAttribute = 'data-src';

/** How far above and below the view images get their address: a screen, and at least this. */
const nearPx = 1000;

/**
 * Gives the images in the day blocks of `list` their address (from `data-src`) once their day is
 * near the view of `scroller`: at once, at every scroll and when the window changes size. From
 * there the web view's own lazy loading takes over.
 *
 * WebKit looks at every image that waits in its lazy loading at every frame: with the thousands of
 * photos of a long chat that costs the page some 10 ms a frame, while an image without an address
 * costs nothing. An image whose address changed (another archive's media) gets the new one.
 *
 * Returns a function that stops watching.
 */
export function giveImagesNear(list: HTMLElement, scroller: HTMLElement): () => void {
  const give = () => {
    const days = list.children;
    const view = scroller.getBoundingClientRect();
    const reach = Math.max(view.height, nearPx);
    for (let index = firstBelow(days, view.top - reach); index < days.length; index++) {
      const day = days[index]!;
      if (day.getBoundingClientRect().top > view.bottom + reach) break;
      day.querySelectorAll<HTMLImageElement>(`img[${waitingSrcAttribute}]`).forEach((image) => {
        const src = image.getAttribute(waitingSrcAttribute)!;
        if (image.getAttribute('src') !== src) image.setAttribute('src', src);
      });
    }
  };
  give();
  scroller.addEventListener('scroll', give, { passive: true });
  window.addEventListener('resize', give);
  return () => {
    scroller.removeEventListener('scroll', give);
    window.removeEventListener('resize', give);
  };
}
