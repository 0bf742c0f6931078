// Writing back collections read from outside (the library index, the stored viewer settings).
// JSON.stringify recurses: one value nested deeper than the script stack allows (a hand-edited
// file can nest 100,000 lists) makes it throw, and with it every later write of the collection.
import { isPlainObject } from './values';

/** What can be written back of a collection, and its compact JSON text. */
export interface WriteBack<T> {
  /** The collection without what cannot be written; the collection itself when all of it can. */
  readonly kept: T;
  /** The compact JSON text of `kept`, exactly as JSON.stringify writes it. */
  readonly text: string;
  /** Something was left out of `kept`: the caller keeps the stored original aside. */
  readonly partial: boolean;
}

interface Written {
  readonly kept: unknown;
  /** Undefined for a value that JSON leaves out (undefined itself). */
  readonly text: string | undefined;
  readonly partial: boolean;
}

function whole(value: unknown): Written | null {
  try {
    return { kept: value, text: JSON.stringify(value), partial: false };
  } catch {
    return null;
  }
}

/** Each member of a list, or each key of an object, written on its own; `member` answers null for one that cannot be. */
function eachMember(collection: unknown, member: (value: unknown) => Written | null): Written {
  let partial = false;
  if (Array.isArray(collection)) {
    const kept: unknown[] = [];
    const texts: string[] = [];
    for (const value of collection) {
      const written = member(value);
      partial ||= written === null || written.partial;
      if (written === null) continue;
      kept.push(written.kept);
      texts.push(written.text ?? 'null');
    }
    return { kept, text: `[${texts.join(',')}]`, partial };
  }
  const kept: [string, unknown][] = [];
  const texts: string[] = [];
  for (const [key, value] of Object.entries(collection as Record<string, unknown>)) {
    const written = member(value);
    partial ||= written === null || written.partial;
    if (written?.text === undefined) continue;
    kept.push([key, written.kept]);
    texts.push(`${JSON.stringify(key)}:${written.text}`);
  }
  // fromEntries keeps a key "__proto__" as the own key it was in the text.
  return { kept: Object.fromEntries(kept), text: `{${texts.join(',')}}`, partial };
}

/** A member whole; else, when it is an object, without the keys that cannot be written; else nothing. */
function member(value: unknown): Written | null {
  return whole(value) ?? (isPlainObject(value) ? eachMember(value, whole) : null);
}

/**
 * A list or object as it can be written back: its members unchanged (unknown keys included)
 * wherever they can be written, a member object without only those of its keys that cannot,
 * and any other member that cannot be written left out.
 */
export function writeBack<T extends readonly unknown[] | Readonly<Record<string, unknown>>>(collection: T): WriteBack<T> {
  const written = whole(collection) ?? eachMember(collection, member);
  return { kept: written.kept as T, text: written.text!, partial: written.partial };
}

/** The moment, for the name of a copy kept aside: 20261215T093000125Z. */
export function asideStamp(): string {
  return new Date().toISOString().replace(/[-:.]/g, '');
}
