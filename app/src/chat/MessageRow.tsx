import { memo, type ReactNode } from 'react';
import type { Locale, Message } from '../types';
import { lookupText } from '../i18n/texts';
import { AttachmentView } from '../media/AttachmentView';
import { keepsWhiteSpace } from './whiteSpace';
import { drawInParts } from './drawInParts';
import type { DesktopMedia } from '../media/DesktopMedia';
import { timeOf } from './dates';
import { linkLabel, splitLinks, type TextPiece } from './links';
import { isNonEmptyText } from '../values';

export interface MessageRowProps {
  msg: Message;
  media: DesktopMedia;
  mine: boolean;
  domId: string;
  locale: Locale;
  onOpenImage: (src: string) => void;
}

// The text block and its pieces are drawn by plain functions, not components: a long chat has tens
// of thousands of them, and every component costs React its own fiber to build.

function drawLinkLabel(text: string): ReactNode {
  return linkLabel(text).map((piece, index) =>
    'control' in piece ? (
      <span key={index} className="bidi-control">
        {piece.control}
      </span>
    ) : (
      piece.text
    ),
  );
}

// A link is isolated and left to right, with its bidirectional controls shown rather than obeyed:
// what it shows is the address it opens, in the order it is written.
function drawPiece(piece: TextPiece, key: number): ReactNode {
  const isLink = piece.href !== undefined;
  const content = drawInParts(piece.text, isLink ? drawLinkLabel : undefined);
  return isLink ? (
    <a key={key} href={piece.href} target="_blank" rel="noopener noreferrer" dir="ltr">
      {content}
    </a>
  ) : (
    <span key={key}>{content}</span>
  );
}

function drawText(text: string): ReactNode {
  return (
    <div className={keepsWhiteSpace(text) ? 'text keep-spaces' : 'text'}>
      {splitLinks(text).map(drawPiece)}
    </div>
  );
}

/**
 * One message: a centred system line, or a bubble with its attachment, text and meta line.
 * Memoised, and without effects or listeners of its own, so a long chat costs one drawing per row.
 */
export const MessageRow = memo(function MessageRow({ msg, media, mine, domId, locale, onOpenImage }: MessageRowProps) {
  if (msg.kind === 'system') {
    return (
      <div className="system" id={domId}>
        <span>{isNonEmptyText(msg.text) && drawInParts(msg.text)}</span>
      </div>
    );
  }
  const side = mine ? 'out' : 'in';
  const { attachment } = msg;
  const bubbleClass = attachment?.kind === 'sticker' ? `bubble ${side} sticker` : `bubble ${side}`;
  return (
    <div className={`row ${side}`} id={domId}>
      <div className={bubbleClass}>
        {attachment && <AttachmentView att={attachment} media={media} locale={locale} onOpenImage={onOpenImage} />}
        {isNonEmptyText(msg.text) && drawText(msg.text)}
        <div className="meta">
          {msg.edited && <span className="edited">{lookupText(locale, 'chat.edited')}</span>}
          <span className="time">{timeOf(msg.ts)}</span>
        </div>
      </div>
    </div>
  );
});
