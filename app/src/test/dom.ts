/** An element's tag and attributes, independent of the order in which they were set. */
export function describeElement(element: Element | null): Record<string, string> | null {
  if (!element) return null;
  const described: Record<string, string> = { tag: element.tagName.toLowerCase() };
  for (const { name, value } of Array.from(element.attributes)) described[name] = value;
  return described;
}
