import type { Locale } from '../types';

export interface MonthEntry {
  /** 1 to 12 for a well-formed time stamp. */
  readonly month: number;
  /** YYYY-MM-DD of the first message of the month in list order. */
  readonly firstDay: string;
}

export interface YearEntry {
  readonly year: number;
  readonly months: readonly MonthEntry[];
}

export type DateIndex = readonly YearEntry[];

const digits = /^\d+$/;

/**
 * Years and months that have messages, both in ascending numerical order; each month keeps the day
 * of its first message in list order. A message whose `ts` has no number for its year (characters 0
 * to 3) or month (5 to 6) is left out, an empty or missing one included.
 */
export function buildDateIndex(messages: readonly { readonly ts?: unknown }[]): DateIndex {
  const years = new Map<number, Map<number, string>>();
  for (const { ts } of messages) {
    if (typeof ts !== 'string') continue;
    const yearDigits = ts.slice(0, 4);
    const monthDigits = ts.slice(5, 7);
    if (!digits.test(yearDigits) || !digits.test(monthDigits)) continue;
    const year = Number(yearDigits);
    const month = Number(monthDigits);
    let months = years.get(year);
    if (months === undefined) years.set(year, (months = new Map()));
    if (!months.has(month)) months.set(month, ts.slice(0, 10));
  }
  const ascending = (a: number, b: number) => a - b;
  return [...years.keys()].sort(ascending).map((year) => {
    const months = years.get(year)!;
    return { year, months: [...months.keys()].sort(ascending).map((month) => ({ month, firstDay: months.get(month)! })) };
  });
}

const englishShort = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const spanishShort = ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'sep', 'oct', 'nov', 'dic'];

/** The short month name: English for "en", Spanish for every other language, "?" outside 1 to 12. */
export function monthShortName(locale: Locale | string, month: number): string {
  const names = locale === 'en' ? englishShort : spanishShort;
  return (Number.isInteger(month) && names[month - 1]) || '?';
}
