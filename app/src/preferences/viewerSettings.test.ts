import { act, renderHook } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';
import { failStorageReads, failStorageWrites } from '../test/storage';
import { loadViewerSettings, mergeSettings, readSettings, saveViewerSettings } from './viewerSettings';
import { viewerSettingsStore } from './viewerSettingsStore';

const key = 'zelvantochat.viewer-settings.v1';
const idA = '0123456789abcdef';
const idB = 'fedcba9876543210';

const stored = () => window.localStorage.getItem(key);

describe('loadViewerSettings', () => {
  test.each([
    { case: 'no entry', text: null, collection: {} },
    { case: 'empty text', text: '', collection: {} },
    { case: 'text that does not parse', text: '{"a":', collection: {} },
    { case: 'a JSON array', text: '[{"skin":"classic"}]', collection: {} },
    { case: 'JSON null', text: 'null', collection: {} },
    { case: 'a JSON text', text: '"classic"', collection: {} },
    { case: 'an object', text: `{"${idA}":{"skin":"classic"}}`, collection: { [idA]: { skin: 'classic' } } },
  ])('$case', ({ text, collection }) => {
    if (text !== null) window.localStorage.setItem(key, text);
    expect(loadViewerSettings()).toEqual(collection);
  });

  test('storage that cannot be read gives an empty collection', () => {
    window.localStorage.setItem(key, `{"${idA}":{"skin":"classic"}}`);
    failStorageReads();
    expect(loadViewerSettings()).toEqual({});
  });
});

describe('saveViewerSettings', () => {
  test('writes compact JSON without fields that have no value', () => {
    saveViewerSettings({ [idA]: { skin: 'classic', palette: undefined, subtitle: 'hola' } });
    expect(stored()).toBe(`{"${idA}":{"skin":"classic","subtitle":"hola"}}`);
  });

  test('a failing write is swallowed', () => {
    failStorageWrites();
    expect(() => saveViewerSettings({ [idA]: { skin: 'classic' } })).not.toThrow();
  });
});

describe('records', () => {
  test('a field that is no text counts as absent; further keys stay', () => {
    expect(readSettings({ skin: 5, palette: 'noche', displayName: null, extra: [1] })).toEqual({ palette: 'noche', extra: [1] });
    expect(readSettings('classic')).toEqual({});
    expect(readSettings(['classic'])).toEqual({});
  });

  test.each([
    { case: 'sets a new key', record: { skin: 'classic' }, partial: { palette: 'oscuro' }, merged: { skin: 'classic', palette: 'oscuro' } },
    { case: 'replaces a key', record: { skin: 'classic' }, partial: { skin: 'zelvantochat' }, merged: { skin: 'zelvantochat' } },
    {
      case: 'a key without a value is removed',
      record: { displayName: 'Ana', subtitle: 'x' },
      partial: { displayName: undefined },
      merged: { subtitle: 'x' },
    },
    { case: 'further keys are carried along', record: { future: { a: 1 } }, partial: { skin: 'classic' }, merged: { future: { a: 1 }, skin: 'classic' } },
    { case: 'no record before', record: undefined, partial: { meSender: 'Ana' }, merged: { meSender: 'Ana' } },
    { case: 'a record that is no object is replaced', record: 'junk', partial: { skin: 'classic' }, merged: { skin: 'classic' } },
  ])('merge: $case', ({ record, partial, merged }) => {
    const result = mergeSettings(record, partial);
    expect(result).toEqual(merged);
    expect(Object.keys(result)).toEqual(Object.keys(merged));
  });
});

describe('viewerSettingsStore', () => {
  test('loads once, and replaces unparsable stored text after the first rendering', () => {
    window.localStorage.setItem(key, 'not json');
    const getItem = vi.spyOn(Storage.prototype, 'getItem');
    const { rerender } = renderHook(() => viewerSettingsStore(null));
    rerender();
    rerender();
    expect(getItem).toHaveBeenCalledTimes(1);
    expect(stored()).toBe('{}');
  });

  test('without an active archive the record is empty and update changes nothing', () => {
    window.localStorage.setItem(key, `{"${idA}":{"skin":"classic"}}`);
    const { result } = renderHook(() => viewerSettingsStore(null));
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    act(() => result.current.update({ skin: 'zelvantochat' }));
    expect(result.current.settings).toEqual({});
    expect(setItem).not.toHaveBeenCalled();
    expect(stored()).toBe(`{"${idA}":{"skin":"classic"}}`);
  });

  test('update merges into the active record only, and writes the whole collection', () => {
    window.localStorage.setItem(key, `{"${idA}":{"skin":"classic","displayName":"Ana"},"${idB}":{"palette":"noche"}}`);
    const { result } = renderHook(() => viewerSettingsStore(idA));
    expect(result.current.settings).toEqual({ skin: 'classic', displayName: 'Ana' });
    act(() => result.current.update({ palette: 'oscuro', displayName: undefined }));
    expect(result.current.settings).toEqual({ skin: 'classic', palette: 'oscuro' });
    expect(JSON.parse(stored()!)).toEqual({ [idA]: { skin: 'classic', palette: 'oscuro' }, [idB]: { palette: 'noche' } });
  });

  test('the first update of an archive creates its record', () => {
    const { result } = renderHook(() => viewerSettingsStore(idB));
    expect(result.current.settings).toEqual({});
    act(() => result.current.update({ meSender: 'Luis' }));
    expect(stored()).toBe(`{"${idB}":{"meSender":"Luis"}}`);
  });

  test('remove drops a stored record and writes; removing an unknown id writes nothing', () => {
    window.localStorage.setItem(key, `{"${idA}":{"skin":"classic"},"${idB}":{"skin":"zelvantochat"}}`);
    const { result } = renderHook(() => viewerSettingsStore(idA));
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    act(() => result.current.remove('aaaaaaaaaaaaaaaa'));
    expect(setItem).not.toHaveBeenCalled();
    act(() => result.current.remove(idA));
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(stored()).toBe(`{"${idB}":{"skin":"zelvantochat"}}`);
    expect(result.current.settings).toEqual({});
  });

  describe('a record holding a value nested 100,000 deep', () => {
    const original = `{"${idA}":{"skin":"classic","extra":${'['.repeat(100_000) + ']'.repeat(100_000)}},"${idB}":{"palette":"noche"}}`;
    const keptAside = () =>
      Array.from({ length: window.localStorage.length }, (_, i) => window.localStorage.key(i)!)
        .filter((name) => name.startsWith(`${key}.unwritable-`))
        .map((name) => window.localStorage.getItem(name));

    test('is kept aside once with the stored text; later changes of every archive are saved', () => {
      window.localStorage.setItem(key, original);
      const { result, rerender } = renderHook(({ id }) => viewerSettingsStore(id), { initialProps: { id: idA } });
      expect(result.current.settings).toEqual({ skin: 'classic' });
      act(() => result.current.update({ displayName: 'Viaje' }));
      rerender({ id: idB });
      act(() => result.current.update({ subtitle: 'hola' }));
      expect(JSON.parse(stored()!)).toEqual({
        [idA]: { skin: 'classic', displayName: 'Viaje' },
        [idB]: { palette: 'noche', subtitle: 'hola' },
      });
      expect(keptAside()).toEqual([original]);
    });

    test('without that copy the stored text is never replaced', () => {
      window.localStorage.setItem(key, original);
      const setItem = Storage.prototype.setItem;
      vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, name: string, value: string) {
        if (name !== key) throw new DOMException('quota exceeded', 'QuotaExceededError');
        setItem.call(this, name, value);
      });
      const { result } = renderHook(() => viewerSettingsStore(idA));
      act(() => result.current.update({ displayName: 'Viaje' }));
      expect(result.current.settings.displayName).toBe('Viaje');
      expect(stored()).toBe(original);
    });
  });

  test('storage that cannot be written keeps the change for the run, and update says it was not stored', () => {
    const { result } = renderHook(() => viewerSettingsStore(idA));
    const stored: boolean[] = [];
    act(() => void stored.push(result.current.update({ skin: 'classic' })));
    failStorageWrites();
    act(() => void stored.push(result.current.update({ skin: 'zelvantochat' })));
    expect(stored).toEqual([true, false]);
    expect(result.current.settings).toEqual({ skin: 'zelvantochat' });
  });
});
