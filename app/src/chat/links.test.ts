import { expect, test } from 'vitest';
import { splitLinks } from './links';

const link = (href: string) => ({ text: href, href });

test.each([
  { why: 'no link is one plain piece', text: 'hola', pieces: [{ text: 'hola' }] },
  { why: 'text around a link', text: 'mira https://a.es/x ya', pieces: [{ text: 'mira ' }, link('https://a.es/x'), { text: ' ya' }] },
  { why: 'a full stop and a parenthesis belong to the link', text: '(see http://a.es).', pieces: [{ text: '(see ' }, link('http://a.es).')] },
  { why: 'two links apart by a blank', text: 'http://a http://b', pieces: [link('http://a'), { text: ' ' }, link('http://b')] },
  { why: 'a link ends at a line break', text: 'http://a\nnext', pieces: [link('http://a'), { text: '\nnext' }] },
  { why: 'a link may start inside a word', text: 'xhttp://a', pieces: [{ text: 'x' }, link('http://a')] },
  { why: 'an upper-case scheme is no link', text: 'HTTPS://a.es Http://b', pieces: [{ text: 'HTTPS://a.es Http://b' }] },
  { why: 'nothing after the slashes is no link', text: 'https:// x', pieces: [{ text: 'https:// x' }] },
  { why: 'other schemes are no links', text: 'ftp://a mailto:b', pieces: [{ text: 'ftp://a mailto:b' }] },
])('$why', ({ text, pieces }) => {
  expect(splitLinks(text)).toEqual(pieces);
});
