import type { ReactNode } from 'react';
import { textParts } from './textParts';

/**
 * A text drawn as plain text, a very long one in parts (class `text-part`), each laid out only near
 * the view (see textParts): laid out whole, a text of megabytes holds the window for seconds.
 */
export function drawInParts(text: string): ReactNode {
  const parts = textParts(text);
  if (parts.length === 1) return text;
  return parts.map((part, index) => (
    <span key={index} className="text-part">
      {part}
    </span>
  ));
}
