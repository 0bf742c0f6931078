import { describe, expect, test } from 'vitest';
import { lookupText, textTables, type TextTables } from './texts';

describe('text tables', () => {
  test('both languages have the same 36 keys, each with a text', () => {
    const esKeys = Object.keys(textTables.es);
    expect(esKeys).toHaveLength(36);
    expect(Object.keys(textTables.en).sort()).toEqual([...esKeys].sort());
    for (const table of [textTables.es, textTables.en]) {
      for (const text of Object.values(table)) expect(text).toMatch(/\S/);
    }
  });

  test.each([
    ['es', 'home.open', 'Abrir un zelvanto'],
    ['en', 'home.open', 'Open a memory'],
    ['en', 'settings.who_are_you', 'Which one are you in this conversation?'],
    ['es', 'common.opening', 'Abriendo…'],
  ] as const)('%s %s', (locale, key, text) => {
    expect(lookupText(locale, key)).toBe(text);
  });
});

describe('lookupText fallbacks', () => {
  const tables: TextTables = {
    es: { 'chat.back': 'Volver', 'chat.edited': 'editado', 'home.empty': 'vacío' },
    en: { 'chat.back': 'Back', 'home.empty': '' },
  };

  test.each([
    { case: 'key in the chosen language', locale: 'en', key: 'chat.back', text: 'Back' },
    { case: 'key missing in English shows the Spanish text', locale: 'en', key: 'chat.edited', text: 'editado' },
    { case: 'an empty text counts as present', locale: 'en', key: 'home.empty', text: '' },
    { case: 'key in neither table shows the key', locale: 'en', key: 'chat.nothing', text: 'chat.nothing' },
    { case: 'a prototype member is no text', locale: 'es', key: 'constructor', text: 'constructor' },
    { case: 'a prototype member is no text in English either', locale: 'en', key: 'toString', text: 'toString' },
  ] as const)('$case', ({ locale, key, text }) => {
    expect(lookupText(locale, key, tables)).toBe(text);
  });
});
