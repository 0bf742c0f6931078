import { layDay } from '../chat/layDays';

/** An element's tag and attributes, independent of the order in which they were set. */
export function describeElement(element: Element | null): Record<string, string> | null {
  if (!element) return null;
  const described: Record<string, string> = { tag: element.tagName.toLowerCase() };
  for (const { name, value } of Array.from(element.attributes)) described[name] = value;
  return described;
}

/**
 * Lays out every day block of the chat under `root`, as the chat does near the view and then in
 * the background: without layout (jsdom) nothing is near the view, and a row's content is filled
 * in only once its day is laid out.
 */
export function layEveryDay(root: ParentNode): void {
  root.querySelectorAll('.messages > .day').forEach(layDay);
}
