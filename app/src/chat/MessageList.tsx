import { memo, type ReactNode } from 'react';
import type { Locale, Message } from '../types';
import type { DesktopMedia } from '../media/DesktopMedia';
import { dayOf, formatDay } from './dates';
import { MessageRow } from './MessageRow';
import { senderKey } from './people';

export interface MessageListProps {
  messages: readonly Message[];
  media: DesktopMedia;
  meSender: string;
  locale?: Locale;
  onOpenImage: (src: string) => void;
}

/**
 * Every message at once, in list order, with a date separator wherever the day changes between
 * neighbours. Keys are positions, since ids need not be unique; a message without a time stamp
 * stays with the day before it.
 */
export const MessageList = memo(function MessageList({ messages, media, meSender, locale = 'es', onOpenImage }: MessageListProps) {
  const me = senderKey(meSender);
  const children: ReactNode[] = [];
  let previousDay = '';
  messages.forEach((msg, index) => {
    const day = dayOf(msg.ts);
    if (day !== '' && day !== previousDay) {
      children.push(
        <div key={`d${index}`} className="date-sep" id={`day-${day}`}>
          <span>{formatDay(msg.ts, locale)}</span>
        </div>,
      );
      previousDay = day;
    }
    children.push(
      <MessageRow
        key={`m${index}`}
        msg={msg}
        media={media}
        mine={senderKey(msg.sender) === me}
        domId={`m${msg.id}`}
        locale={locale}
        onOpenImage={onOpenImage}
      />,
    );
  });
  return <div className="messages">{children}</div>;
});
