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
 *
 * Each separator and the rows up to the next one share one plain block (class `day`): with every
 * row a direct child of the column, one change inside it (a flash, a photo taking its height) makes
 * WebKit lay out the whole column again, with the rows grouped only their day.
 */
export const MessageList = memo(function MessageList({ messages, media, meSender, locale = 'es', onOpenImage }: MessageListProps) {
  const me = senderKey(meSender);
  const days: ReactNode[] = [];
  let run: ReactNode[] = [];
  let runStart = 0;
  const endRun = () => {
    if (run.length > 0) days.push(<div key={`g${runStart}`} className="day">{run}</div>);
  };
  let previousDay = '';
  messages.forEach((msg, index) => {
    const day = dayOf(msg.ts);
    if (day !== '' && day !== previousDay) {
      endRun();
      run = [
        <div key={`d${index}`} className="date-sep" id={`day-${day}`}>
          <span>{formatDay(msg.ts, locale)}</span>
        </div>,
      ];
      runStart = index;
      previousDay = day;
    }
    run.push(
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
  endRun();
  return <div className="messages">{days}</div>;
});
