import type { Locale } from '../types';

const localeKey = 'zelvantochat.locale.v1';

/** The stored language: exactly "es" or "en"; anything else, or storage that fails, is no choice. */
export function loadLocale(): Locale | null {
  try {
    const stored = window.localStorage.getItem(localeKey);
    return stored === 'es' || stored === 'en' ? stored : null;
  } catch {
    return null;
  }
}

/** Stores the code as raw text (no JSON quotes); a failing storage is ignored. */
export function saveLocale(locale: Locale): void {
  try {
    window.localStorage.setItem(localeKey, locale);
  } catch {
    // The language stays in effect for this run.
  }
}

function preferredLanguage(): string {
  return window.navigator.languages?.[0] ?? window.navigator.language ?? '';
}

/** The stored language, else English for a web view language beginning with "en", else Spanish. */
export function initialLocale(): Locale {
  return loadLocale() ?? (preferredLanguage().toLowerCase().startsWith('en') ? 'en' : 'es');
}
