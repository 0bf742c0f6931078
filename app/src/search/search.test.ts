import { describe, expect, test } from 'vitest';
import { buildSearchCorpus, findHits, hitCounter, hitsIn, normalizeForSearch, stepHit } from './search';

describe('normalizeForSearch', () => {
  test.each([
    { why: 'ñ loses its tilde, capitals go lower', text: 'AÑO Año año', form: 'ano ano ano' },
    { why: 'acute accent and cedilla', text: 'Cá ça', form: 'ca ca' },
    { why: 'a letter with a combining accent typed as two code points', text: 'e\u0301', form: 'e' },
    { why: 'two circumflex accents', text: '^^', form: '' },
    { why: 'the spacing marks of the Diacritic property', text: '`´¨¯¸·', form: '' },
    { why: 'a single emoji outside the BMP stays whole', text: '🐢', form: '🐢' },
    { why: 'sharp s is not folded', text: 'Straße', form: 'straße' },
    { why: 'no compatibility folding and no white-space change', text: 'ﬁ\u00a0 Ⅻ\t', form: 'ﬁ\u00a0 ⅻ\t' },
    { why: 'a tilde is not a Diacritic', text: 'a~b', form: 'a~b' },
    { why: 'default lower case, not a Turkish one', text: 'İI', form: 'ii' },
    { why: 'plain ASCII is only lower-cased', text: 'Hola, MUNDO ~ 100%!', form: 'hola, mundo ~ 100%!' },
    { why: 'ASCII with its two Diacritic marks', text: 'A^b`C', form: 'abc' },
  ])('$why', ({ text, form }) => {
    expect(normalizeForSearch(text)).toBe(form);
  });
});

describe('findHits', () => {
  const messages = [
    { id: '1', text: 'ano' },
    { id: '2', text: 'Feliz Año' },
    { id: '3', text: 'AÑO NUEVO' },
    { id: '4', text: 'Cá' },
    { id: '5', text: 'ça va' },
    { id: 's', text: 'Ana cambió el asunto a "año"' },
    { id: '6', text: '' },
    { id: '7' },
    { id: '8', text: { año: 1 } },
    { id: '9', text: 42 },
    { id: '10', text: 'tortuga 🐢' },
  ];

  test.each([
    { query: 'año', hits: ['1', '2', '3', 's'] },
    { query: 'ANO', hits: ['1', '2', '3', 's'] },
    { query: ' Año\n', hits: ['1', '2', '3', 's'] },
    { query: 'ca', hits: ['4', '5', 's'] },
    { query: '🐢', hits: ['10'] },
    { query: 'a', hits: [] },
    { query: 'a ', hits: [] },
    { query: '   ', hits: [] },
    { query: 'a\u0301', hits: [] },
    { query: '^^', hits: [] },
    { query: 'zz', hits: [] },
  ])('$query', ({ query, hits }) => {
    expect(findHits(messages, query)).toEqual(hits);
    expect(hitsIn(buildSearchCorpus(messages), query)).toEqual(hits);
  });

  // The forms stand one after the other in one string: a match must lie within one message.
  test.each([
    { why: 'a match across two messages is none', texts: ['casa', 'mar', 'sa'], query: 'sama', hits: [] },
    { why: 'a match across a boundary does not hide one in the next message', texts: ['xab', 'abab'], query: 'bab', hits: ['2'] },
    { why: 'the next message after a hit, and empty forms between', texts: ['hoy hoy', '^^', '', 'hoy'], query: 'hoy', hits: ['1', '4'] },
    { why: 'the same id twice is two hits', texts: ['año', 'Año'], ids: ['a', 'a'], query: 'ano', hits: ['a', 'a'] },
  ])('$why', ({ texts, ids, query, hits }) => {
    const corpus = buildSearchCorpus(texts.map((text, k) => ({ id: ids?.[k] ?? String(k + 1), text })));
    expect(hitsIn(corpus, query)).toEqual(hits);
  });
});

describe('stepping and the counter', () => {
  test('five hits: forward from the last wraps to the first, back from the first to the last', () => {
    const forward = [0];
    for (let i = 0; i < 5; i++) forward.push(stepHit(forward.at(-1)!, 1, 5));
    expect(forward).toEqual([0, 1, 2, 3, 4, 0]);
    expect(stepHit(0, -1, 5)).toBe(4);
    expect(stepHit(0, 1, 1)).toBe(0);
    expect(stepHit(0, -1, 1)).toBe(0);
  });

  test.each([
    { query: 'ho', position: 3, count: 12, shown: '3/12' },
    { query: ' h ', position: 0, count: 0, shown: '' },
    { query: 'h', position: 0, count: 0, shown: '' },
    // Measured on the query as typed: two code points that search as one letter.
    { query: 'e\u0301', position: 0, count: 0, shown: '0/0' },
    { query: '^^', position: 0, count: 0, shown: '0/0' },
    { query: '🐢', position: 1, count: 1, shown: '1/1' },
  ])('counter for $query', ({ query, position, count, shown }) => {
    expect(hitCounter(query, position, count)).toBe(shown);
  });
});
