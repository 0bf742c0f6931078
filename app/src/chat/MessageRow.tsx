import { memo } from 'react';
import type { ChatMessage, Locale } from '../types';
import { lookupText } from '../i18n/texts';
import { AttachmentView } from '../media/AttachmentView';
import { keepsWhiteSpace } from './whiteSpace';
import { textParts } from './textParts';
import type { DesktopMedia } from '../media/DesktopMedia';
import { timeOf } from './dates';
import { splitLinks, type TextPiece } from './links';

export interface MessageRowProps {
  msg: ChatMessage;
  media: DesktopMedia;
  mine: boolean;
  domId: string;
  locale: Locale;
  onOpenImage: (src: string) => void;
}

// A very long piece is drawn in parts, each laid out only near the view (see textParts).
function Piece({ piece }: { piece: TextPiece }) {
  const parts = textParts(piece.text);
  const content =
    parts.length > 1
      ? parts.map((part, index) => (
          <span key={index} className="text-part">
            {part}
          </span>
        ))
      : piece.text;
  return piece.href === undefined ? (
    <span>{content}</span>
  ) : (
    <a href={piece.href} target="_blank" rel="noopener noreferrer">
      {content}
    </a>
  );
}

function TextBlock({ text }: { text: string }) {
  return (
    <div className={keepsWhiteSpace(text) ? 'text keep-spaces' : 'text'}>
      {splitLinks(text).map((piece, index) => (
        <Piece key={index} piece={piece} />
      ))}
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
        <span>{msg.text}</span>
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
        {msg.text !== '' && <TextBlock text={msg.text} />}
        <div className="meta">
          {msg.edited && <span className="edited">{lookupText(locale, 'chat.edited')}</span>}
          <span className="time">{timeOf(msg.ts)}</span>
        </div>
      </div>
    </div>
  );
});
