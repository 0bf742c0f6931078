import { expect, test } from 'vitest';
import { dayOf, formatDay, timeOf } from './dates';

test.each([
  { ts: '2024-03-05T09:05:59', locale: 'es', text: '5 de marzo de 2024' },
  { ts: '2024-03-05T09:05:59', locale: 'en', text: 'March 5, 2024' },
  { ts: '2024-12-31T00:00:00', locale: 'es', text: '31 de diciembre de 2024' },
  { ts: '2024-01-10T00:00:00', locale: 'en', text: 'January 10, 2024' },
  { ts: '2024-00-05T00:00:00', locale: 'es', text: '5 de ? de 2024' },
  { ts: '2024-13-05T00:00:00', locale: 'en', text: '? 5, 2024' },
  { ts: '0999-07-01T00:00:00', locale: 'es', text: '1 de julio de 999' },
  // Any language but English reads Spanish.
  { ts: '2024-08-20T00:00:00', locale: 'fr', text: '20 de agosto de 2024' },
])('formatDay($ts, $locale) is $text', ({ ts, locale, text }) => {
  expect(formatDay(ts, locale)).toBe(text);
});

test.each([
  { ts: '2024-03-05T09:05:59', day: '2024-03-05', time: '09:05' },
  { ts: '2024-03-05T23:59', day: '2024-03-05', time: '23:59' },
  { ts: '2024-03-05T9', day: '2024-03-05', time: '9' },
  { ts: '2024-03', day: '2024-03', time: '' },
])('$ts: day $day, time $time', ({ ts, day, time }) => {
  expect(dayOf(ts)).toBe(day);
  expect(timeOf(ts)).toBe(time);
});
