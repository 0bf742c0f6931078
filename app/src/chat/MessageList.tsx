import { memo, useEffect, useLayoutEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import type { Locale, Message } from '../types';
import type { DesktopMedia } from '../media/DesktopMedia';
import { dayOf, formatDay } from './dates';
import { fillWhenLaid, layOutDays } from './layDays';
import { drawRow } from './MessageRow';
import { fillLines, holdsLineId, nameLines, type Line } from './rowContent';
import { giveMediaNear } from './nearMedia';
import { senderKey } from './people';

/**
 * The height a day not laid out yet stands in for, per separator or row: a one-line bubble with its
 * spacing. Only the scroll bar and far scroll distances use it, until the day is laid out.
 */
const lineHeightEstimate = 48;

/**
 * The most lines (separator and rows) one block holds: a day with more goes on in further blocks
 * without a separator. A block is laid out as one piece, so a day of thousands of messages (or a
 * chat whose messages all fall on one day) would hold the first frame and every scroll near it for
 * seconds.
 */
export const blockLines = 100;

/**
 * Every this many blocks one is a seam (class `seam`): positioned, so that WebKit gives it a render
 * layer of its own. A flash gives the hit a layer, and WebKit finds where a new layer goes by
 * walking the page from it to the next layer: without seams that walk crossed the rest of the chat,
 * some 20 ms at 50,000 messages for every search hit. But the frame in which a flash starts costs
 * more the more layers the page holds: at 50,000 messages that frame took 4-11 ms after the flash
 * had started with a seam every 32 blocks, 11-30 ms with one every 8, and 3-5 ms with one every 64,
 * which walked no longer before it. Each seam is also composited (will-change), so that a frame
 * repaints only the stretch of up to 64 blocks its change falls in: with the whole list in one
 * layer, the repaint of a flash cost 3-6 ms at 50,000 messages, about 1 ms with seams composited.
 */
export const seamEvery = 64;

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
 * WebKit lay out the whole column again, with the rows grouped only their day. A day of more than
 * `blockLines` lines goes on in further blocks, without a separator.
 *
 * A day is first laid out and drawn only when it is near the view (or a search hit or a date jump
 * goes to it), standing in for an estimate of its height (from its number of lines: separator and
 * rows) until then; after the first frame every day is laid out in the background from the top
 * (see layOutDays), so a long chat shows at once and then behaves as if it had all been laid out
 * from the start. The rows of a day get their content (bubble, text, meta line) when it is laid
 * out, and their ids then or shortly after the first frame, whichever comes first (see
 * fillWhenLaid). Photos and stickers get their address, and voice notes and videos their
 * media elements, only when their day nears the view (see giveMediaNear).
 */
export const MessageList = memo(function MessageList({ messages, media, meSender, locale = 'es', onOpenImage }: MessageListProps) {
  const me = senderKey(meSender);
  const column = useRef<HTMLDivElement>(null);
  // Before the first frame: the days near the view must be laid out to be drawn at all.
  useLayoutEffect(() => {
    const list = column.current;
    const scroller = list?.parentElement;
    if (!list || !scroller) return;
    return layOutDays(list, scroller);
  }, [messages]);
  // Once the first frame is drawn, which so holds nothing but the rows.
  useEffect(() => {
    const list = column.current;
    const scroller = list?.parentElement;
    if (!list || !scroller) return;
    let stop = () => {};
    let timer: number | undefined;
    const frame = window.requestAnimationFrame(() => {
      timer = window.setTimeout(() => {
        stop = giveMediaNear(list, scroller);
      });
    });
    return () => {
      window.cancelAnimationFrame(frame);
      window.clearTimeout(timer);
      stop();
    };
  }, [messages, media]);
  const days: ReactNode[] = [];
  let run: ReactNode[] = [];
  let lines: Line[] = [];
  let runStart = 0;
  const endRun = () => {
    if (run.length === 0) return;
    const size = { '--day-estimate': `${lineHeightEstimate * run.length}px` } as CSSProperties;
    const filled = lines;
    const fill = (day: HTMLDivElement | null) =>
      day === null
        ? undefined
        : fillWhenLaid(
            day,
            () => fillLines(day, filled, locale),
            { name: () => nameLines(day, filled), holds: (id) => holdsLineId(filled, id) },
          );
    days.push(
      <div key={`g${runStart}`} className={days.length % seamEvery === 0 ? 'day seam' : 'day'} style={size} ref={fill}>
        {run}
      </div>,
    );
  };
  let previousDay = '';
  // A chat has a few senders and many messages: each sender's name is compared with the user's once.
  const mineBySender = new Map<string | null | undefined, boolean>();
  messages.forEach((msg, index) => {
    const day = dayOf(msg.ts);
    if (day !== '' && day !== previousDay) {
      endRun();
      run = [
        <div key={`d${index}`} className="date-sep" id={`day-${day}`}>
          <span>{formatDay(msg.ts, locale)}</span>
        </div>,
      ];
      lines = [];
      runStart = index;
      previousDay = day;
    }
    if (run.length >= blockLines) {
      endRun();
      run = [];
      lines = [];
      runStart = index;
    }
    let mine = mineBySender.get(msg.sender);
    if (mine === undefined) {
      mine = senderKey(msg.sender) === me;
      mineBySender.set(msg.sender, mine);
    }
    // Drawn without its id, which comes later (see fillWhenLaid).
    run.push(drawRow({ msg, media, mine, locale, onOpenImage }, `m${index}`));
    lines.push({ msg, side: mine ? 'out' : 'in' });
  });
  endRun();
  return (
    <div className="messages" ref={column}>
      {days}
    </div>
  );
});
