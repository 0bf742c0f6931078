import { act, render } from '@testing-library/react';
import { expect, test, vi } from 'vitest';
import { playerAt } from './nearMedia';
import { layEveryDay } from '../test/dom';
import { DesktopMedia } from '../media/DesktopMedia';
import type { Message } from '../types';
import { nameDay, nameRowsWithId } from './layDays';
import { blockLines, MessageList } from './MessageList';

const media = new DesktopMedia('0123456789abcdef', []);

// The messages as chat.json holds them, not as the chat screen reads them: a null or absent sender,
// no text, no edited flag, a null attachment, a numeric id.
const messages: Message[] = [
  { id: 1, ts: '2024-03-05T09:00:00', sender: null, kind: 'text', text: 'sin remitente' },
  { id: 2, ts: '2024-03-05T09:01:00', kind: 'text', text: 'sin clave sender', attachment: null },
  { id: 'x3', ts: '2024-03-05T09:02:00', sender: ' Ana\u0085', kind: 'text' },
  { id: 4, ts: '2024-03-06T10:00:00', sender: null, kind: 'system', text: 'Luis cambió el asunto' },
];

test.each([
  { meSender: '', sides: ['out', 'out', 'in'] },
  { meSender: 'ana', sides: ['in', 'in', 'out'] },
])('messages as they arrive draw with meSender $meSender: sides $sides', ({ meSender, sides }) => {
  const { container } = render(<MessageList messages={messages} media={media} meSender={meSender} onOpenImage={() => {}} />);
  layEveryDay(container);
  const rows = Array.from(container.querySelectorAll('.row'));
  expect(rows.map((row) => row.id)).toEqual(['m1', 'm2', 'mx3']);
  expect(rows.map((row) => row.className.replace('row ', ''))).toEqual(sides);
  // The message without a text has no text block, only its time.
  expect(rows[2]!.querySelector('.text')).toBeNull();
  expect(rows[2]!.querySelector('.meta')!.textContent).toBe('09:02');
  expect(container.querySelector('.system')!.textContent).toBe('Luis cambió el asunto');
  expect(Array.from(container.querySelectorAll('.date-sep'), (sep) => sep.id)).toEqual(['day-2024-03-05', 'day-2024-03-06']);
});

const at = (id: number | string, ts: string, kind = 'text'): Message => ({ id, ts, sender: 'Ana', kind, text: 'x' });

// The column holds one block per run of a day: its separator first, then its rows in list order.
test.each([
  {
    why: 'two days in time order',
    list: [at(1, '2024-03-05T09:00:00'), at(2, '2024-03-05T23:59:00', 'system'), at(3, '2024-03-06T00:00:00')],
    days: [['date-sep#day-2024-03-05', 'row out#m1', 'system#m2'], ['date-sep#day-2024-03-06', 'row out#m3']],
  },
  {
    why: 'a day that comes back: a second block under the same id',
    list: [at(1, '2024-03-05T09:00:00'), at(2, '2024-03-06T09:00:00'), at(3, '2024-03-05T10:00:00'), at(4, '2024-03-05T11:00:00')],
    days: [['date-sep#day-2024-03-05', 'row out#m1'], ['date-sep#day-2024-03-06', 'row out#m2'], ['date-sep#day-2024-03-05', 'row out#m3', 'row out#m4']],
  },
  {
    why: 'messages without a time stamp: before any day a block of their own, later with the day before them',
    list: [at('a', ''), at(1, '2024-03-05T09:00:00'), at('b', ''), at(2, '2024-03-05T10:00:00'), at(3, '2024-03-06T09:00:00')],
    days: [['row out#ma'], ['date-sep#day-2024-03-05', 'row out#m1', 'row out#mb', 'row out#m2'], ['date-sep#day-2024-03-06', 'row out#m3']],
  },
  {
    why: 'a day longer than a block goes on in further blocks, without a separator',
    list: Array.from({ length: blockLines + 1 }, (_, k) => at(k, '2024-03-05T09:00:00')),
    days: [
      ['date-sep#day-2024-03-05', ...Array.from({ length: blockLines - 1 }, (_, k) => `row out#m${k}`)],
      [`row out#m${blockLines - 1}`, `row out#m${blockLines}`],
    ],
  },
])('days as blocks: $why', ({ list, days }) => {
  const { container } = render(<MessageList messages={list} media={media} meSender="Ana" onOpenImage={() => {}} />);
  const column = container.querySelector('.messages')!;
  // The first block is a seam, and the next only after many more blocks than these.
  expect(Array.from(column.children, (day) => day.className)).toEqual(days.map((_, k) => (k === 0 ? 'day seam' : 'day')));
  const drawn = () => Array.from(column.children, (day) => Array.from(day.children, (child) => `${child.className}#${child.id}`));
  // The rows of a day not laid out wait for their ids; the separators have theirs at once.
  expect(drawn()).toEqual(days.map((day) => day.map((line) => (line.startsWith('date-sep') ? line : line.replace(/#.*/, '#')))));
  Array.from(column.children).forEach(nameDay);
  expect(drawn()).toEqual(days);
  // A look-up by id finds a day's first separator.
  const first = days.findIndex((day) => day[0] === 'date-sep#day-2024-03-05');
  expect(document.getElementById('day-2024-03-05')).toBe(column.children[first]!.firstElementChild);
});

// The text block and the meta line are filled in after the row is drawn: a row drawn again (another
// language, another participant of the user's) holds them once, in the new language.
test('a row drawn again holds its text and meta line once, in the new language', () => {
  const list: Message[] = [
    { id: 1, ts: '2024-03-05T09:00:00', sender: 'Ana', kind: 'text', text: 'hola https://a.es', edited: true },
    { id: 2, ts: '2024-03-05T09:01:00', sender: null, kind: 'system', text: 'Luis cambió el asunto' },
  ];
  const view = render(<MessageList messages={list} media={media} meSender="Ana" locale="es" onOpenImage={() => {}} />);
  layEveryDay(view.container);
  const shown = () => {
    const row = view.container.querySelector('#m1')!;
    return [row.className, row.firstElementChild!.innerHTML, view.container.querySelector('#m2')!.innerHTML];
  };
  const bubble = (side: string, edited: string) => [
    `row ${side}`,
    '<div class="text"><span>hola </span><a href="https://a.es" target="_blank" rel="noopener noreferrer" dir="ltr">https://a.es</a></div>' +
      `<div class="meta"><span class="edited">${edited}</span><span class="time">09:00</span></div>`,
    '<span>Luis cambió el asunto</span>',
  ];
  expect(shown()).toEqual(bubble('out', 'editado'));
  view.rerender(<MessageList messages={list} media={media} meSender="Ana" locale="en" onOpenImage={() => {}} />);
  expect(shown()).toEqual(bubble('out', 'edited'));
  view.rerender(<MessageList messages={list} media={media} meSender="Luis" locale="en" onOpenImage={() => {}} />);
  expect(shown()).toEqual(bubble('in', 'edited'));
  // Other messages in the same places: a row becomes a system line, a system line a row with an
  // attachment, and each holds only what its new message draws.
  const photo: Message = { id: 3, ts: '2024-03-05T09:02:00', sender: 'Ana', kind: 'media', text: 'mira', attachment: { fileName: 'foto.jpg', kind: 'image', omitted: false } };
  for (const [locale, missing] of [['en', 'File not found:'], ['es', 'Archivo no encontrado:']] as const) {
    view.rerender(<MessageList messages={[list[1]!, photo]} media={media} meSender="Ana" locale={locale} onOpenImage={() => {}} />);
    const day = view.container.querySelector('.day')!;
    expect(Array.from(day.children, (child) => child.outerHTML)).toEqual([
      expect.stringMatching(/^<div class="date-sep"/),
      '<div class="system" id="m2"><span>Luis cambió el asunto</span></div>',
      `<div class="row out" id="m3"><div class="bubble out"><div class="media-missing">📎 ${missing} <bdi class="file-name">foto.jpg</bdi></div>` +
        '<div class="text"><span>mira</span></div><div class="meta"><span class="time">09:02</span></div></div></div>',
    ]);
  }
});

// A video that its day's nearness makes, and lets go, stays before the caption and the time.
test('a video made and let go stays first in its bubble', () => {
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
  const clip: Message = { id: 1, ts: '2024-03-05T09:00:00', sender: 'Ana', kind: 'media', text: 'el ferry', attachment: { fileName: 'clip.mp4', kind: 'video', omitted: false } };
  const withClip = new DesktopMedia('0123456789abcdef', ['clip.mp4']);
  const { container } = render(<MessageList messages={[clip]} media={withClip} meSender="Ana" onOpenImage={() => {}} />);
  layEveryDay(container);
  const bubble = container.querySelector('.bubble')!;
  const parts = () => Array.from(bubble.children, (child) => `${child.localName}.${child.className}`);
  expect(parts()).toEqual(['span.video', 'div.text', 'div.meta']);
  const player = playerAt(bubble.firstElementChild!)!;
  act(() => player.make());
  expect(parts()).toEqual(['video.video', 'div.text', 'div.meta']);
  act(() => {
    player.release();
  });
  expect(parts()).toEqual(['span.video', 'div.text', 'div.meta']);
});

// A day not laid out yet draws nothing (its rows are held back from the page: a shadow root
// without a slot), and its rows wait for their content: once the day is laid out, its rows are let
// in and each holds what it was drawn with last, once.
test('rows are filled when their day is laid out, once, as they were drawn last', () => {
  const list: Message[] = [
    { id: 1, ts: '2024-03-05T09:00:00', sender: 'Ana', kind: 'text', text: 'hola', edited: true },
    { id: 2, ts: '2024-03-05T09:01:00', sender: null, kind: 'system', text: 'Luis cambió el asunto' },
    { id: 3, ts: '2024-03-05T09:02:00', sender: 'Ana', kind: 'media', text: 'mira', attachment: { fileName: 'foto.jpg', kind: 'image', omitted: false } },
  ];
  const draw = (messages: Message[], locale: 'es' | 'en') => <MessageList messages={messages} media={media} meSender="Ana" locale={locale} onOpenImage={() => {}} />;
  const view = render(draw(list, 'es'));
  const day = view.container.querySelector('.day')!;
  const rows = () => Array.from(day.children).slice(1);
  const missing = '<div class="media-missing">📎 File not found: <bdi class="file-name">foto.jpg</bdi></div>';
  view.rerender(draw(list, 'en'));
  expect(rows().map((row) => [row.id, row.innerHTML])).toEqual([
    ['', ''],
    ['', ''],
    ['', `<div class="bubble out">${missing}</div>`],
  ]);
  const letIn = () => day.shadowRoot?.querySelector('slot') !== null;
  expect([day.shadowRoot !== null, letIn()]).toEqual([true, false]);
  layEveryDay(view.container);
  expect(letIn()).toBe(true);
  expect(rows().map((row) => row.id)).toEqual(['m1', 'm2', 'm3']);
  const inside = (id: string) => view.container.querySelector(`#${id}`)!.innerHTML;
  expect(['m1', 'm2', 'm3'].map(inside)).toEqual([
    '<div class="bubble out"><div class="text"><span>hola</span></div><div class="meta"><span class="edited">edited</span><span class="time">09:00</span></div></div>',
    '<span>Luis cambió el asunto</span>',
    `<div class="bubble out">${missing}<div class="text"><span>mira</span></div><div class="meta"><span class="time">09:02</span></div></div>`,
  ]);
});

// The rows of days not laid out get their ids shortly after the first frame, without any layout.
test('rows get their ids in the background after the first frame, their days still held back', () => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'performance'] });
  try {
    // Three days of one block each: a separator and its rows.
    const list = Array.from({ length: 3 * (blockLines - 1) }, (_, k) => at(k, `2024-03-0${1 + Math.floor(k / (blockLines - 1))}T09:00:00`));
    const { container } = render(<MessageList messages={list} media={media} meSender="Ana" onOpenImage={() => {}} />);
    const ids = () => Array.from(container.querySelectorAll('.row'), (row) => row.id);
    expect(new Set(ids())).toEqual(new Set(['']));
    // The tasks after the first frame name every row and lay out the first day.
    vi.advanceTimersToNextFrame();
    vi.advanceTimersToNextTimer();
    expect(ids()).toEqual(list.map((msg) => `m${msg.id}`));
    expect(Array.from(container.querySelectorAll('.day'), (day) => day.classList.contains('laid'))).toEqual([true, false, false]);
  } finally {
    vi.useRealTimers();
  }
});

// The list draws other messages in the same places: until their days are named, the rows bear the
// ids of the messages before, and a look-up by id must still find the row of the new message.
test('a look-up by id after other messages were drawn in the same places finds the new row', () => {
  const draw = (list: Message[]) => <MessageList messages={list} media={media} meSender="Ana" onOpenImage={() => {}} />;
  const view = render(draw([at(1, '2024-03-05T09:00:00'), at(2, '2024-03-05T10:00:00'), at(3, '2024-03-06T09:00:00')]));
  Array.from(view.container.querySelectorAll('.day'), nameDay);
  view.rerender(draw([at(9, '2024-03-05T09:00:00'), at(10, '2024-03-05T10:00:00'), at(1, '2024-03-06T09:00:00')]));
  nameRowsWithId('m1');
  expect(document.getElementById('m1')).toBe(view.container.querySelectorAll('.day')[1]!.lastElementChild);
  expect(document.getElementById('m9')).toBe(view.container.querySelector('.day')!.children[1]);
});
