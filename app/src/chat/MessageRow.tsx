import { memo, type Key, type ReactElement, type Ref } from 'react';
import type { Locale, Message } from '../types';
import { AttachmentView } from '../media/AttachmentView';
import type { DesktopMedia } from '../media/DesktopMedia';
import { fillLine } from './rowContent';

export interface MessageRowProps {
  msg: Message;
  media: DesktopMedia;
  mine: boolean;
  domId: string;
  locale: Locale;
  onOpenImage: (src: string) => void;
}

/**
 * One message as React draws it: a centred system line, or a row, with a bubble that holds its
 * attachment when there is one. The rest (the bubble of a message without attachment, the text,
 * the meta line) is filled in by DOM calls (see fillLine): the chat's list fills a day's rows at
 * once when the day is laid out, and fills them again whenever it draws them again. A long chat so
 * costs React one element for most rows. Used by the list as a plain function, which spares every
 * row a component of its own; `key` is its key there, and `ref` is given the drawn message's element.
 * Without `domId` the element is drawn without an id, which the list gives it later (see nameLines).
 */
export function drawRow(
  { msg, media, mine, domId, locale, onOpenImage }: Omit<MessageRowProps, 'domId'> & { domId?: string },
  key?: Key,
  ref?: Ref<HTMLDivElement>,
): ReactElement {
  if (msg.kind === 'system') return <div key={key} className="system" id={domId} ref={ref} />;
  const side = mine ? 'out' : 'in';
  const { attachment } = msg;
  if (!attachment) return <div key={key} className={`row ${side}`} id={domId} ref={ref} />;
  const bubbleClass = attachment.kind === 'sticker' ? `bubble ${side} sticker` : `bubble ${side}`;
  return (
    <div key={key} className={`row ${side}`} id={domId} ref={ref}>
      <div className={bubbleClass}>
        <AttachmentView att={attachment} media={media} locale={locale} onOpenImage={onOpenImage} />
      </div>
    </div>
  );
}

/** One message, whole, as a component of its own (see drawRow). */
export const MessageRow = memo(function MessageRow(props: MessageRowProps) {
  const line = { msg: props.msg, side: props.mine ? 'out' : 'in' } as const;
  return drawRow(props, undefined, (row) => (row === null ? undefined : fillLine(row, line, props.locale)));
});
