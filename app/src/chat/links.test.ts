import { expect, test } from 'vitest';
import { linkLabel, splitLinks } from './links';

const link = (href: string) => ({ text: href, href });

test.each([
  { why: 'no link is one plain piece', text: 'hola', pieces: [{ text: 'hola' }] },
  { why: 'text around a link', text: 'mira https://a.es/x ya', pieces: [{ text: 'mira ' }, link('https://a.es/x'), { text: ' ya' }] },
  { why: 'a full stop and a parenthesis belong to the link', text: '(see http://a.es).', pieces: [{ text: '(see ' }, link('http://a.es).')] },
  { why: 'two links apart by a blank', text: 'http://a http://b', pieces: [link('http://a'), { text: ' ' }, link('http://b')] },
  { why: 'a link ends at a line break', text: 'http://a\nnext', pieces: [link('http://a'), { text: '\nnext' }] },
  { why: 'a link ends at NEL, a Unicode white space', text: 'http://a\u0085b', pieces: [link('http://a'), { text: '\u0085b' }] },
  { why: 'a link ends at an ideographic space', text: 'http://a\u3000b', pieces: [link('http://a'), { text: '\u3000b' }] },
  { why: 'a byte order mark is no white space', text: 'http://a\ufeffb c', pieces: [link('http://a\ufeffb'), { text: ' c' }] },
  { why: 'a link may start inside a word', text: 'xhttp://a', pieces: [{ text: 'x' }, link('http://a')] },
  { why: 'an upper-case scheme is no link', text: 'HTTPS://a.es Http://b', pieces: [{ text: 'HTTPS://a.es Http://b' }] },
  { why: 'nothing after the slashes is no link', text: 'https:// x', pieces: [{ text: 'https:// x' }] },
  { why: 'other schemes are no links', text: 'ftp://a mailto:b', pieces: [{ text: 'ftp://a mailto:b' }] },
])('$why', ({ text, pieces }) => {
  expect(splitLinks(text)).toEqual(pieces);
});

test.each([
  { why: 'a link without controls is its text', text: 'https://a.es/x', label: [{ text: 'https://a.es/x' }] },
  {
    why: 'a right-to-left override is shown by its code point',
    text: 'https://evil.example/\u202emoc.oknab-im//:sptth',
    label: [{ text: 'https://evil.example/' }, { control: 'U+202E' }, { text: 'moc.oknab-im//:sptth' }],
  },
  {
    why: 'every mark, embedding, override and isolate, one by one',
    text: '\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069',
    label: ['061C', '200E', '200F', '202A', '202B', '202C', '202D', '2066', '2067', '2068', '2069'].map((code) => ({ control: `U+${code}` })),
  },
  { why: 'other invisible characters stay as they are', text: 'http://a\u200b\u200db', label: [{ text: 'http://a\u200b\u200db' }] },
])('linkLabel: $why', ({ text, label }) => {
  expect(linkLabel(text)).toEqual(label);
});

test('a link with a bidirectional control keeps the matched characters as its address', () => {
  const text = 'mira https://evil.example/\u202emoc.oknab-im//:sptth ya';
  expect(splitLinks(text)[1]).toEqual(link('https://evil.example/\u202emoc.oknab-im//:sptth'));
});
