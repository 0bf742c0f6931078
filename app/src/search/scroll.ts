/** How long an element keeps the `flash` class; the stylesheet's highlight runs as long. */
export const flashMs = 1300;

/**
 * Scrolls the element with this id smoothly to the middle of the view; with `flash`, marks it for
 * 1300 ms. Each flash has its own timer, so a second flash within that time ends with the first
 * one's timer. No element with the id: nothing happens.
 */
export function scrollToElement(id: string, flash = false): void {
  const element = document.getElementById(id);
  if (element === null) return;
  element.scrollIntoView({ block: 'center', behavior: 'smooth' });
  if (!flash) return;
  element.classList.add('flash');
  window.setTimeout(() => element.classList.remove('flash'), flashMs);
}
