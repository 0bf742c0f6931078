// What one keystroke in the search costs on a long chat: every text put into search form again,
// against a comparison with the forms kept from the first query. Run: npm run bench
import { bench, describe } from 'vitest';
import { buildSearchCorpus, findHits, hitsIn } from '../src/search/search';

const spanish = ['hola', 'Mañana', 'café', 'AÑO', 'qué', 'tal', 'nos', 'vemos', 'después', 'canción', 'ÉXITO', 'pingüino', 'ça', 'vale', '🐢'];
const english = ['hello', 'Tomorrow', 'coffee', 'YEAR', 'what', 'about', 'see', 'you', 'later', 'song', 'Success', 'penguin', 'ok', 'fine', ':)'];

// Deterministic texts of 4 to 15 words, like a chat of 100,000 messages.
function chat(count: number, words: readonly string[]) {
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  return Array.from({ length: count }, (_, index) => {
    const length = 4 + (next() % 12);
    const text = Array.from({ length }, () => words[next() % words.length]).join(' ');
    return { id: String(index), text };
  });
}

const messages = chat(100_000, spanish);
const asciiMessages = chat(100_000, english);
const corpus = buildSearchCorpus(messages);

describe('one query over 100,000 messages', () => {
  bench('every text in search form again (findHits)', () => {
    findHits(messages, 'pinguino exito');
  });
  bench('kept search forms (hitsIn)', () => {
    hitsIn(corpus, 'pinguino exito');
  });
});

describe('the kept forms, made once per chat of 100,000 messages', () => {
  bench('accented texts', () => {
    buildSearchCorpus(messages);
  });
  bench('plain ASCII texts', () => {
    buildSearchCorpus(asciiMessages);
  });
});
