export interface TextPiece {
  readonly text: string;
  /** Present on a link piece: the matched characters. */
  readonly href?: string;
}

// Lower-case scheme only, greedy up to the next white space (Unicode's White_Space set, so U+0085
// ends a link and U+FEFF does not): trailing punctuation belongs to the link.
const linkPattern = /https?:\/\/\P{White_Space}+/gu;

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

/** A piece of a link as it is shown: text, or a bidirectional control drawn as its code point. */
export type LinkLabelPiece = { readonly text: string } | { readonly control: string };

// Marks, embeddings, overrides and isolates: the characters that make the bidirectional algorithm
// reorder text, which would let a link show another address than it opens.
const bidiControls = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

// A file name's line breaks, tabs and other control characters besides: they would break or hide
// the line that names the file.
const fileNameControls = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069]/g;

/**
 * A link's text as it is shown (its address stays the matched characters): every bidirectional
 * control becomes a piece of its own, named by its code point (U+202E), to be drawn visibly
 * instead of obeyed.
 */
export function linkLabel(text: string): LinkLabelPiece[] {
  return labelPieces(text, bidiControls);
}

/** A file name as it is shown: as a link's text, and every control character named the same way. */
export function fileNameLabel(name: string): LinkLabelPiece[] {
  return labelPieces(name, fileNameControls);
}

function labelPieces(text: string, controls: RegExp): LinkLabelPiece[] {
  const pieces: LinkLabelPiece[] = [];
  let rest = 0;
  for (const match of text.matchAll(controls)) {
    if (match.index > rest) pieces.push({ text: text.slice(rest, match.index) });
    pieces.push({ control: `U+${match[0].charCodeAt(0).toString(16).toUpperCase().padStart(4, '0')}` });
    rest = match.index + 1;
  }
  if (rest < text.length) pieces.push({ text: text.slice(rest) });
  return pieces;
}
