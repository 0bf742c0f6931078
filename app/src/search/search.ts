/** The message fields that search reads; `text` is whatever chat.json held. */
export interface Searchable {
  readonly id: string;
  readonly text?: unknown;
}

/** Queries shorter than this, in UTF-16 units of their search form, find nothing. */
export const minQueryLength = 2;

// ASCII without its two Diacritic marks (^ and `) decomposes to itself and loses nothing, so only
// the lower case applies: most texts of many chats take this much cheaper way.
const plainAscii = /^[\x00-\x5d\x5f\x61-\x7f]*$/;

/**
 * The form in which texts are compared: canonical decomposition, every Diacritic code point removed
 * (the split-off accents and spacing marks such as ^ ` ´ ¨), then the locale-independent lower case.
 * Nothing else is folded: ß stays ß, white space stays as it is.
 */
export function normalizeForSearch(text: string): string {
  if (plainAscii.test(text)) return text.toLowerCase();
  return text.normalize('NFD').replace(/\p{Diacritic}/gu, '').toLowerCase();
}


/**
 * The search forms of a chat's message texts, kept while the chat stays the same so that a query
 * only compares; `null` for a message without a searchable text.
 */
export interface SearchCorpus {
  readonly ids: readonly string[];
  readonly forms: readonly (string | null)[];
}

export function buildSearchCorpus(messages: readonly Searchable[]): SearchCorpus {
  const ids: string[] = [];
  const forms: (string | null)[] = [];
  for (const { id, text } of messages) {
    ids.push(id);
    forms.push(typeof text === 'string' && text !== '' ? normalizeForSearch(text) : null);
  }
  return { ids, forms };
}

/** The search form of a query, or null when it is too short to search. */
function queryForm(query: string): string | null {
  const form = normalizeForSearch(query.trim());
  return form.length < minQueryLength ? null : form;
}

/** Whether a query can find anything at all; a shorter one costs only this check. */
export function isSearchable(query: string): boolean {
  return queryForm(query) !== null;
}

/** The ids of the corpus's messages whose text contains the query, in message order. */
export function hitsIn(corpus: SearchCorpus, query: string): string[] {
  const form = queryForm(query);
  if (form === null) return [];
  const hits: string[] = [];
  corpus.forms.forEach((text, index) => {
    if (text !== null && text.includes(form)) hits.push(corpus.ids[index]!);
  });
  return hits;
}

/** The ids of the messages whose text contains the query, regardless of accents and letter case. */
export function findHits(messages: readonly Searchable[], query: string): string[] {
  if (!isSearchable(query)) return [];
  return hitsIn(buildSearchCorpus(messages), query);
}

/** The hit index one step (+1 or -1) from `current`, wrapping at both ends; 0 without hits. */
export function stepHit(current: number, step: number, count: number): number {
  return count === 0 ? 0 : (current + step + count) % count;
}

/** What the counter shows: "position/count" once the trimmed query as typed has 2 units, else nothing. */
export function hitCounter(query: string, position: number, count: number): string {
  return query.trim().length >= minQueryLength ? `${position}/${count}` : '';
}
