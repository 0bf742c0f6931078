import type { Locale } from '../types';

const englishMonths = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
];
const spanishMonths = [
  'enero', 'febrero', 'marzo', 'abril', 'mayo', 'junio',
  'julio', 'agosto', 'septiembre', 'octubre', 'noviembre', 'diciembre',
];

/** The day of a time stamp YYYY-MM-DDTHH:MM:SS: its first 10 characters. */
export function dayOf(ts: string): string {
  return ts.slice(0, 10);
}

/** The time of day HH:MM as written, without conversion; what there is of it for a short stamp. */
export function timeOf(ts: string): string {
  return ts.slice(11, 16);
}

function withoutLeadingZeros(digits: string): string {
  return digits.replace(/^0+(?=.)/, '');
}

/** The separator text: "March 5, 2024" in English, "5 de marzo de 2024" in every other language. */
export function formatDay(ts: string, locale: Locale | string): string {
  const year = withoutLeadingZeros(ts.slice(0, 4));
  const monthDigits = ts.slice(5, 7);
  const day = withoutLeadingZeros(ts.slice(8, 10));
  const names = locale === 'en' ? englishMonths : spanishMonths;
  const month = (/^\d+$/.test(monthDigits) && names[Number(monthDigits) - 1]) || '?';
  return locale === 'en' ? `${month} ${day}, ${year}` : `${day} de ${month} de ${year}`;
}
