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
 * only compares. The forms of the messages with a searchable text stand one after the other in
 * `text`, so that a query is one scan of one string: a comparison per message took some 10 ms of
 * every keystroke over 50,000 messages.
 */
export interface SearchCorpus {
  readonly ids: readonly string[];
  readonly text: string;
  /** Where each form starts in `text`, then where the last one ends. */
  readonly starts: Int32Array;
  /** The place in `ids` of each form's message. */
  readonly owners: Int32Array;
}

export function buildSearchCorpus(messages: readonly Searchable[]): SearchCorpus {
  const ids: string[] = [];
  const forms: string[] = [];
  const starts: number[] = [];
  const owners: number[] = [];
  let length = 0;
  messages.forEach(({ id, text }, index) => {
    ids.push(id);
    const form = typeof text === 'string' ? normalizeForSearch(text) : '';
    if (form === '') return;
    forms.push(form);
    starts.push(length);
    owners.push(index);
    length += form.length;
  });
  starts.push(length);
  return { ids, text: forms.join(''), starts: Int32Array.from(starts), owners: Int32Array.from(owners) };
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

/**
 * The ids of the corpus's messages whose text contains the query, in message order. A match that
 * runs from one form into the next is no hit. After a match the scan goes on where its form ends:
 * every later match in the same form would run past it too, or would find the same message again.
 */
export function hitsIn(corpus: SearchCorpus, query: string): string[] {
  const form = queryForm(query);
  if (form === null) return [];
  const { ids, text, starts, owners } = corpus;
  const hits: string[] = [];
  let piece = 0;
  for (let at = text.indexOf(form); at !== -1; ) {
    while (starts[piece + 1]! <= at) piece++;
    const end = starts[piece + 1]!;
    if (at + form.length <= end) hits.push(ids[owners[piece]!]!);
    at = text.indexOf(form, end);
  }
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
