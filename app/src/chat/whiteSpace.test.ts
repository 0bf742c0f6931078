import { expect, test } from 'vitest';
import { keepsWhiteSpace } from './whiteSpace';

test.each([
  { why: 'single spaces between words', text: 'hola qué tal', keeps: false },
  { why: 'one word', text: 'hola', keeps: false },
  { why: 'a link with text around it', text: 'mira https://a.es/x ya', keeps: false },
  { why: 'no-break spaces and other Unicode spaces never collapse', text: 'a\u00a0\u00a0b\u2003\u2003c', keeps: false },
  { why: 'a line break', text: 'hola\nqué tal', keeps: true },
  { why: 'a carriage return', text: 'hola\r\nqué tal', keeps: true },
  { why: 'a form feed', text: 'hola\fqué', keeps: true },
  { why: 'a tab', text: 'a\tb', keeps: true },
  { why: 'two spaces in a row', text: 'hola  qué', keeps: true },
  { why: 'a leading space', text: ' hola', keeps: true },
  { why: 'a trailing space', text: 'hola ', keeps: true },
  { why: 'a single space', text: ' ', keeps: true },
])('$why: $keeps', ({ text, keeps }) => {
  expect(keepsWhiteSpace(text)).toBe(keeps);
});
