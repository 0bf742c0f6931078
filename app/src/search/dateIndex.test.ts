import { describe, expect, test } from 'vitest';
import { buildDateIndex, monthShortName } from './dateIndex';

describe('buildDateIndex', () => {
  test('years and months in numerical order; each month keeps the first day met in list order', () => {
    const index = buildDateIndex([
      { ts: '2024-11-20T10:00:00' },
      { ts: '2024-02-14T10:00:00' },
      { ts: '2023-12-31T23:59:00' },
      { ts: '2024-10-05T10:00:00' },
      { ts: '2024-01-09T10:00:00' },
      { ts: '2024-11-02T10:00:00' },
      { ts: '2024-12-24T10:00:00' },
      { ts: '2024-02-01T10:00:00' },
      { ts: '2023-10-01T10:00:00' },
    ]);
    expect(index).toEqual([
      {
        year: 2023,
        months: [
          { month: 10, firstDay: '2023-10-01' },
          { month: 12, firstDay: '2023-12-31' },
        ],
      },
      {
        year: 2024,
        months: [
          { month: 1, firstDay: '2024-01-09' },
          { month: 2, firstDay: '2024-02-14' },
          { month: 10, firstDay: '2024-10-05' },
          { month: 11, firstDay: '2024-11-20' },
          { month: 12, firstDay: '2024-12-24' },
        ],
      },
    ]);
  });

  test('a time stamp of the wrong form gives an entry that is not a date; one without a day gives none', () => {
    const index = buildDateIndex([
      { ts: '' },
      {},
      { ts: 1709629560 },
      { ts: null },
      { ts: 'abcd-ef-gh' },
      { ts: '2024-3-05T10:00:00' },
      { ts: '2024-4-01T10:00:00' },
      { ts: '2024' },
      { ts: '2024-13-01T00:00:00' },
      { ts: '2024-00-01T00:00:00' },
      { ts: 'hola mundo' },
      { ts: '2023-05-01T00:00:00' },
    ]);
    expect(index).toEqual([
      { year: 2023, months: [{ month: 5, firstDay: '2023-05-01' }] },
      {
        year: 2024,
        months: [
          { month: 0, firstDay: '2024-00-01' },
          { month: 13, firstDay: '2024-13-01' },
          // Every month of the year that is not a number is one entry: its first day in list order.
          { month: Number.NaN, firstDay: '2024-3-05T' },
        ],
      },
      { year: 'abcd', months: [{ month: Number.NaN, firstDay: 'abcd-ef-gh' }] },
      { year: 'hola', months: [{ month: Number.NaN, firstDay: 'hola mundo' }] },
    ]);
  });
});

describe('monthShortName', () => {
  test.each([
    { locale: 'es', names: ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'sep', 'oct', 'nov', 'dic'] },
    { locale: 'en', names: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'] },
    // Every language but English has the Spanish names.
    { locale: 'fr', names: ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'sep', 'oct', 'nov', 'dic'] },
  ])('$locale, 1 to 12', ({ locale, names }) => {
    expect(Array.from({ length: 12 }, (_, i) => monthShortName(locale, i + 1))).toEqual(names);
  });

  test.each([0, 13, -1, 1.5, Number.NaN])('month %d gives "?"', (month) => {
    expect(monthShortName('en', month)).toBe('?');
    expect(monthShortName('es', month)).toBe('?');
  });
});
