import { memo } from 'react';
import type { ChatMessage, Locale } from '../types';
import { lookupText } from '../i18n/texts';
import { AttachmentView } from '../media/AttachmentView';
import type { DesktopMedia } from '../media/DesktopMedia';
import { timeOf } from './dates';
import { splitLinks } from './links';

export interface MessageRowProps {
  msg: ChatMessage;
  media: DesktopMedia;
  mine: boolean;
  domId: string;
  locale: Locale;
  onOpenImage: (src: string) => void;
}

function TextBlock({ text }: { text: string }) {
  return (
    <div className="text">
      {splitLinks(text).map((piece, index) =>
        piece.href === undefined ? (
          <span key={index}>{piece.text}</span>
        ) : (
          <a key={index} href={piece.href} target="_blank" rel="noopener noreferrer">
            {piece.text}
          </a>
        ),
      )}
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
