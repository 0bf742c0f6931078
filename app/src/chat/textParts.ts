/** About how long one part of a long text is, in UTF-16 code units. */
export const partLength = 16 * 1024;

/** The last position in [from, to) just after `char`, or -1. */
function cutAfter(text: string, char: string, from: number, to: number): number {
  for (let at = to - 1; at >= from; at -= 1) if (text[at] === char) return at + 1;
  return -1;
}

/**
 * A text of more than two parts' length cut into parts of at most `partLength` code units, so that
 * the web view lays out only the parts near the view: laying out megabytes of text at once freezes
 * the window for many seconds. Each part ends after a line break in its second half when there is
 * one (where a new line starts anyway), else after a space, else anywhere but inside a surrogate
 * pair. A shorter text is one part.
 */
export function textParts(text: string): string[] {
  if (text.length <= 2 * partLength) return [text];
  const parts: string[] = [];
  let start = 0;
  while (text.length - start > partLength) {
    const end = start + partLength;
    const half = start + partLength / 2;
    let cut = cutAfter(text, '\n', half, end);
    if (cut < 0) cut = cutAfter(text, ' ', half, end);
    if (cut < 0) cut = /[\uDC00-\uDFFF]/.test(text[end]!) && /[\uD800-\uDBFF]/.test(text[end - 1]!) ? end - 1 : end;
    parts.push(text.slice(start, cut));
    start = cut;
  }
  parts.push(text.slice(start));
  return parts;
}
