import { memo, type Key, type ReactElement } from 'react';
import type { Locale, Message } from '../types';
import { AttachmentView } from '../media/AttachmentView';
import type { DesktopMedia } from '../media/DesktopMedia';
import { fillBubble, fillRow, fillSystemLine } from './rowContent';

export interface MessageRowProps {
  msg: Message;
  media: DesktopMedia;
  mine: boolean;
  domId: string;
  locale: Locale;
  onOpenImage: (src: string) => void;
}

/**
 * One message: a centred system line, or a row with a bubble that holds its attachment, text and
 * meta line. React draws the row, and the bubble with the attachment when there is one; the rest is
 * filled in by DOM calls once the row is in place (see rowContent), and filled again whenever the
 * row is drawn again. A long chat so costs React one element for most rows. Used by the chat's list
 * as a plain function, which spares every row a component of its own; `key` is its key there.
 */
export function drawRow({ msg, media, mine, domId, locale, onOpenImage }: MessageRowProps, key?: Key): ReactElement {
  if (msg.kind === 'system') {
    return <div key={key} className="system" id={domId} ref={(line) => (line === null ? undefined : fillSystemLine(line, msg))} />;
  }
  const side = mine ? 'out' : 'in';
  const { attachment } = msg;
  if (!attachment) {
    return <div key={key} className={`row ${side}`} id={domId} ref={(row) => (row === null ? undefined : fillRow(row, msg, side, locale))} />;
  }
  const bubbleClass = attachment.kind === 'sticker' ? `bubble ${side} sticker` : `bubble ${side}`;
  return (
    <div key={key} className={`row ${side}`} id={domId}>
      <div className={bubbleClass} ref={(bubble) => (bubble === null ? undefined : fillBubble(bubble, msg, locale))}>
        <AttachmentView att={attachment} media={media} locale={locale} onOpenImage={onOpenImage} />
      </div>
    </div>
  );
}

/** One message as a component of its own (see drawRow). */
export const MessageRow = memo(function MessageRow(props: MessageRowProps) {
  return drawRow(props);
});
