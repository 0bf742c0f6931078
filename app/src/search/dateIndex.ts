import type { Locale } from '../types';

export interface MonthEntry {
  /** 1 to 12 for a well-formed time stamp; NaN when characters 5 to 6 are not a number. */
  readonly month: number;
  /** The day (characters 0 to 9) of the first message of the month in list order. */
  readonly firstDay: string;
}

export interface YearEntry {
  /** The number in characters 0 to 3; when they are not a number, those characters as written. */
  readonly year: number | string;
  readonly months: readonly MonthEntry[];
}

export type DateIndex = readonly YearEntry[];

const digits = /^\d+$/;

/** Ascending numbers first, then what is not a number, in the order it was met. */
function numbersFirst<T extends number | string>(keys: Iterable<T>): T[] {
  const all = [...keys];
  const isNumber = (key: T) => typeof key === 'number' && !Number.isNaN(key);
  const numbers = all.filter(isNumber).sort((a, b) => (a as number) - (b as number));
  return [...numbers, ...all.filter((key) => !isNumber(key))];
}

/**
 * Years and months that have messages, both in ascending numerical order; each month keeps the day
 * of its first message in list order. Every message that the list gives a date separator counts, so
 * a time stamp of the wrong form ("2024-3-05T10:00:00", "abcd-ef-gh") gives an entry that is not a
 * date: its year as written when that is not a number, and one month that is not a number, placed
 * after the others. A message without a time stamp has no separator and no entry.
 */
export function buildDateIndex(messages: readonly { readonly ts?: unknown }[]): DateIndex {
  const years = new Map<number | string, Map<number, string>>();
  let lastMonth = '';
  for (const { ts } of messages) {
    if (typeof ts !== 'string' || ts === '') continue;
    // A month's messages follow one another: one written with the last one's year and month adds nothing.
    const yearAndMonth = ts.slice(0, 7);
    if (yearAndMonth === lastMonth) continue;
    lastMonth = yearAndMonth;
    const yearText = ts.slice(0, 4);
    const monthText = ts.slice(5, 7);
    const year = digits.test(yearText) ? Number(yearText) : yearText;
    const month = digits.test(monthText) ? Number(monthText) : Number.NaN;
    let months = years.get(year);
    if (months === undefined) years.set(year, (months = new Map()));
    if (!months.has(month)) months.set(month, ts.slice(0, 10));
  }
  return numbersFirst(years.keys()).map((year) => {
    const months = years.get(year)!;
    return { year, months: numbersFirst(months.keys()).map((month) => ({ month, firstDay: months.get(month)! })) };
  });
}

const englishShort = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const spanishShort = ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'sep', 'oct', 'nov', 'dic'];

/** The short month name: English for "en", Spanish for every other language, "?" outside 1 to 12. */
export function monthShortName(locale: Locale | string, month: number): string {
  const names = locale === 'en' ? englishShort : spanishShort;
  return (Number.isInteger(month) && names[month - 1]) || '?';
}
