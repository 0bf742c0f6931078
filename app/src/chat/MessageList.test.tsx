import { render } from '@testing-library/react';
import { expect, test } from 'vitest';
import { DesktopMedia } from '../media/DesktopMedia';
import type { Message } from '../types';
import { MessageList } from './MessageList';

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
  const rows = Array.from(container.querySelectorAll('.row'));
  expect(rows.map((row) => row.id)).toEqual(['m1', 'm2', 'mx3']);
  expect(rows.map((row) => row.className.replace('row ', ''))).toEqual(sides);
  // The message without a text has no text block, only its time.
  expect(rows[2]!.querySelector('.text')).toBeNull();
  expect(rows[2]!.querySelector('.meta')!.textContent).toBe('09:02');
  expect(container.querySelector('.system')!.textContent).toBe('Luis cambió el asunto');
  expect(Array.from(container.querySelectorAll('.date-sep'), (sep) => sep.id)).toEqual(['day-2024-03-05', 'day-2024-03-06']);
});
