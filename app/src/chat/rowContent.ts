import type { Locale, Message } from '../types';
import { lookupText } from '../i18n/texts';
import { isNonEmptyText } from '../values';
import { timeOf } from './dates';
import { linkLabel, splitLinks } from './links';
import { partLength, textParts } from './textParts';
import { keepsWhiteSpace } from './whiteSpace';

// What a row holds besides its attachment is made by DOM calls, not by React: a long chat has tens
// of thousands of rows, and React's mount of every bubble, text block, piece and meta line was most
// of the time such a chat took to show. The text always goes in as text, never as markup.

/** The side a bubble stands on: the user's own messages out, the others in. */
export type Side = 'in' | 'out';

function element(tag: string, className?: string, text?: string): HTMLElement {
  const made = document.createElement(tag);
  if (className !== undefined) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

/** A link's text, its bidirectional controls shown by their code points rather than obeyed. */
function appendLinkLabel(parent: Node, text: string): void {
  for (const piece of linkLabel(text)) {
    parent.appendChild('control' in piece ? element('span', 'bidi-control', piece.control) : document.createTextNode(piece.text));
  }
}

function appendText(parent: Node, text: string): void {
  if (text !== '') parent.appendChild(document.createTextNode(text));
}

/**
 * A text appended to `parent` (by `draw`, as plain text when not given), a very long one in
 * parts (class `text-part`), each laid out only near the view (see textParts).
 */
function appendInParts(parent: Node, text: string, draw: (parent: Node, text: string) => void = appendText): void {
  const parts = textParts(text);
  if (parts.length === 1) {
    draw(parent, text);
    return;
  }
  for (const part of parts) {
    const holder = element('span', 'text-part');
    draw(holder, part);
    parent.appendChild(holder);
  }
}

// Shapes cloned for the common cases: a clone costs about half of the same elements made one by one.
interface Shapes {
  readonly owner: Document;
  readonly bubbles: Readonly<Record<Side, HTMLElement>>;
  /** A text block with one plain span. */
  readonly plainText: HTMLElement;
  /** A meta line with the time only. */
  readonly meta: HTMLElement;
}
let shapes: Shapes | undefined;

function shapesOf(owner: Document): Shapes {
  if (shapes?.owner === owner) return shapes;
  const text = element('div', 'text');
  text.appendChild(element('span'));
  const meta = element('div', 'meta');
  meta.appendChild(element('span', 'time'));
  shapes = { owner, bubbles: { in: element('div', 'bubble in'), out: element('div', 'bubble out') }, plainText: text, meta };
  return shapes;
}

const clone = (shape: HTMLElement) => shape.cloneNode(true) as HTMLElement;

/**
 * The text block: plain pieces as spans, links as anchors that open outside the chat, isolated and
 * left to right, so that what a link shows is the address it opens, in the order it is written.
 */
function textBlock(text: string): HTMLElement {
  const className = keepsWhiteSpace(text) ? 'text keep-spaces' : 'text';
  // Most texts hold no link and are short: one span of plain text.
  if (!text.includes('http') && text.length <= 2 * partLength) {
    const block = clone(shapesOf(document).plainText);
    if (className !== 'text') block.className = className;
    block.firstChild!.textContent = text;
    return block;
  }
  const block = element('div', className);
  for (const piece of splitLinks(text)) {
    if (piece.href === undefined) {
      const span = element('span');
      appendInParts(span, piece.text);
      block.appendChild(span);
      continue;
    }
    const link = element('a');
    link.setAttribute('href', piece.href);
    link.setAttribute('target', '_blank');
    link.setAttribute('rel', 'noopener noreferrer');
    link.setAttribute('dir', 'ltr');
    appendInParts(link, piece.text, appendLinkLabel);
    block.appendChild(link);
  }
  return block;
}

/** The meta line: the edited mark, when edited, then the time. */
function metaLine(msg: Message, locale: Locale): HTMLElement {
  const meta = clone(shapesOf(document).meta);
  meta.firstChild!.textContent = timeOf(msg.ts);
  if (msg.edited === true) meta.prepend(element('span', 'edited', lookupText(locale, 'chat.edited')));
  return meta;
}

/**
 * Fills a bubble after its attachment (which React draws) with the message's text block, when it
 * has a text, and the meta line. Gives back what takes the filling out again.
 */
function fillBubble(bubble: HTMLElement, msg: Message, locale: Locale): () => void {
  const text = isNonEmptyText(msg.text) ? textBlock(msg.text) : null;
  const meta = metaLine(msg, locale);
  if (text) bubble.appendChild(text);
  bubble.appendChild(meta);
  return () => {
    text?.remove();
    meta.remove();
  };
}

/**
 * Fills the row of a message without attachment with its bubble: the text block, when it has a
 * text, and the meta line. Gives back what takes the filling out again.
 */
function fillRow(row: HTMLElement, msg: Message, side: Side, locale: Locale): () => void {
  const bubble = clone(shapesOf(document).bubbles[side]);
  fillBubble(bubble, msg, locale);
  row.appendChild(bubble);
  return () => bubble.remove();
}

/** Fills a system line with its span of text. Gives back what takes the filling out again. */
function fillSystemLine(line: HTMLElement, msg: Message): () => void {
  const span = element('span');
  if (isNonEmptyText(msg.text)) appendInParts(span, msg.text);
  line.appendChild(span);
  return () => span.remove();
}

/** A message of a day block and the side its bubble stands on. */
export interface Line {
  readonly msg: Message;
  readonly side: Side;
}

/**
 * Fills one drawn message (see drawRow): a system line with its text; a row with its bubble; the
 * bubble of a row with an attachment (which React draws) with what follows the attachment. Gives
 * back what takes the filling out again.
 */
export function fillLine(line: HTMLElement, { msg, side }: Line, locale: Locale): () => void {
  if (msg.kind === 'system') return fillSystemLine(line, msg);
  if (!msg.attachment) return fillRow(line, msg, side, locale);
  return fillBubble(line.firstElementChild as HTMLElement, msg, locale);
}

/**
 * Fills the rows of a day block, `lines` in the order of its rows (a separator first is passed
 * over). Gives back what takes the filling out again.
 */
export function fillLines(day: Element, lines: readonly Line[], locale: Locale): () => void {
  const undo = drawnLines(day).map((line, index) => fillLine(line, lines[index]!, locale));
  return () => undo.forEach((take) => take());
}

/** The drawn messages of a day block, in order: its children but a separator. */
function drawnLines(day: Element): HTMLElement[] {
  return (Array.from(day.children) as HTMLElement[]).filter((child) => !child.classList.contains('date-sep'));
}

/** The element id of a message's row or system line: the letter m and the message's id. */
const lineId = (msg: Message) => `m${msg.id}`;

/** Whether one of `lines` is the message whose row or system line bears the element id `id`. */
export function holdsLineId(lines: readonly Line[], id: string): boolean {
  return id.startsWith('m') && lines.some(({ msg }) => lineId(msg) === id);
}

/**
 * Gives the rows of a day block, `lines` in the order of its rows, their element ids (see
 * lineId). The chat's list draws its rows without them and names a day's rows later (see
 * fillWhenLaid): giving 50,000 rows their ids costs WebKit some 150-200 ms, a third of the first
 * frame of such a chat.
 */
export function nameLines(day: Element, lines: readonly Line[]): void {
  drawnLines(day).forEach((line, index) => {
    const id = lineId(lines[index]!.msg);
    if (line.id !== id) line.id = id;
  });
}
