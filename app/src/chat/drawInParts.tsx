import type { ReactNode } from 'react';
import { textParts } from './textParts';

const asText = (text: string): ReactNode => text;

/**
 * A text drawn by `draw` (as plain text when not given), a very long one in parts (class
 * `text-part`), each laid out only near the view (see textParts): laid out whole, a text of
 * megabytes holds the window for seconds.
 */
export function drawInParts(text: string, draw: (text: string) => ReactNode = asText): ReactNode {
  const parts = textParts(text);
  if (parts.length === 1) return draw(text);
  return parts.map((part, index) => (
    <span key={index} className="text-part">
      {draw(part)}
    </span>
  ));
}
