import { expect, test } from 'vitest';
import { readMessages } from './messages';

test.each([null, {}, 'messages', 3])('%j is an empty chat', (value) => {
  expect(readMessages(value)).toEqual([]);
});

test('elements that are no object are left out; keys of another type read as absent', () => {
  const read = readMessages([
    null,
    'text',
    [1],
    { id: 7, ts: '2024-03-05T09:05:00', sender: 'Ana', kind: 'text', text: 'hola', edited: true, attachment: { fileName: 'a.jpg', kind: 'image', omitted: false } },
    { id: { n: 1 }, ts: 20240305, sender: null, kind: 3, text: ['x'], edited: 'yes', attachment: { fileName: 5, omitted: 'true' } },
    { id: 'x1', attachment: 'a.jpg' },
  ]);
  expect(read).toEqual([
    { id: '7', ts: '2024-03-05T09:05:00', sender: 'Ana', kind: 'text', text: 'hola', edited: true, attachment: { fileName: 'a.jpg', kind: 'image', omitted: false } },
    { id: '', ts: '', sender: '', kind: '', text: '', edited: false, attachment: { fileName: '', kind: '', omitted: false } },
    { id: 'x1', ts: '', sender: '', kind: '', text: '', edited: false, attachment: null },
  ]);
});
