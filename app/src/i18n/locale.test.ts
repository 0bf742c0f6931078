import { describe, expect, test } from 'vitest';
import { failStorageReads, failStorageWrites, stubLanguages } from '../test/storage';
import { initialLocale, loadLocale, saveLocale } from './locale';

const key = 'zelvantochat.locale.v1';

describe('initialLocale', () => {
  test.each([
    { case: 'stored en wins over a Spanish web view', stored: 'en', language: 'es-ES', locale: 'en' },
    { case: 'stored es wins over an English web view', stored: 'es', language: 'en-US', locale: 'es' },
    { case: 'upper-case EN is ignored', stored: 'EN', language: 'es-ES', locale: 'es' },
    { case: 'a region tag is ignored', stored: 'en-US', language: 'es-ES', locale: 'es' },
    { case: 'the code in JSON quotes is ignored', stored: '"en"', language: 'es-ES', locale: 'es' },
    { case: 'an ignored value leaves it to the web view', stored: '"es"', language: 'en-GB', locale: 'en' },
    { case: 'nothing stored, en-GB', stored: null, language: 'en-GB', locale: 'en' },
    { case: 'nothing stored, upper-case EN-us', stored: null, language: 'EN-us', locale: 'en' },
    { case: 'nothing stored, es-CL', stored: null, language: 'es-CL', locale: 'es' },
    { case: 'nothing stored, fr-FR', stored: null, language: 'fr-FR', locale: 'es' },
    { case: 'nothing stored, pt-BR', stored: null, language: 'pt-BR', locale: 'es' },
    { case: 'nothing stored, no language reported', stored: null, language: undefined, locale: 'es' },
  ])('$case', ({ stored, language, locale }) => {
    if (stored !== null) window.localStorage.setItem(key, stored);
    if (language === undefined) stubLanguages();
    else stubLanguages(language, 'es');
    expect(initialLocale()).toBe(locale);
  });

  test('only the first reported language counts', () => {
    stubLanguages('fr-FR', 'en-US');
    expect(initialLocale()).toBe('es');
  });

  test('storage that cannot be read counts as no choice', () => {
    window.localStorage.setItem(key, 'es');
    failStorageReads();
    stubLanguages('en-US');
    expect(loadLocale()).toBeNull();
    expect(initialLocale()).toBe('en');
  });
});

describe('saveLocale', () => {
  test('stores the raw code, read back by loadLocale', () => {
    saveLocale('en');
    expect(window.localStorage.getItem(key)).toBe('en');
    expect(loadLocale()).toBe('en');
  });

  test('a failing write is swallowed', () => {
    failStorageWrites();
    expect(() => saveLocale('en')).not.toThrow();
  });
});
