export interface TextPiece {
  readonly text: string;
  /** Present on a link piece: the matched characters. */
  readonly href?: string;
}

// Lower-case scheme only, greedy up to the next white space: trailing punctuation belongs to the link.
const linkPattern = /https?:\/\/\S+/g;

/** The text cut into plain pieces and link pieces, in order; empty plain pieces are left out. */
export function splitLinks(text: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  let rest = 0;
  for (const match of text.matchAll(linkPattern)) {
    if (match.index > rest) pieces.push({ text: text.slice(rest, match.index) });
    pieces.push({ text: match[0], href: match[0] });
    rest = match.index + match[0].length;
  }
  if (rest < text.length || pieces.length === 0) pieces.push({ text: text.slice(rest) });
  return pieces;
}
