import { describe, expect, test, vi } from 'vitest';
import { datePart, indexDateRange, libraryTitle, mapThemes } from './library';
import { readManifest } from './manifest';
import { confirm } from '../shell/confirm';

describe('library texts', () => {
  test.each([
    { manifest: { title: 'Viaje', displayName: 'Otro' }, title: 'Viaje' },
    { manifest: { title: '', displayName: 'Ana y Luis' }, title: 'Ana y Luis' },
    { manifest: { displayName: 'Ana y Luis' }, title: 'Ana y Luis' },
    { manifest: { title: '', displayName: '' }, title: 'Zelvanto' },
    { manifest: { title: 7, displayName: null }, title: 'Zelvanto' },
    { manifest: ['Viaje'], title: 'Zelvanto' },
    { manifest: null, title: 'Zelvanto' },
  ])('libraryTitle of $manifest is $title', ({ manifest, title }) => {
    expect(libraryTitle(manifest)).toBe(title);
  });

  test('datePart keeps the first 10 characters', () => {
    expect(datePart('2024-03-09T18:22:01')).toBe('2024-03-09');
    expect(datePart('2024')).toBe('2024');
  });
});

describe('indexDateRange', () => {
  const day = '2024-03-09';
  test.each([
    { case: 'none', value: undefined, kept: undefined },
    { case: 'a text', value: day, kept: undefined },
    { case: 'a list', value: [day, day], kept: undefined },
    { case: 'neither date a text', value: { from: 1, to: null, extra: day }, kept: undefined },
    { case: 'only from', value: { from: day, to: 5 }, kept: { from: day } },
    { case: 'only to', value: { to: day }, kept: { to: day } },
    { case: 'both, other keys dropped', value: { from: day, to: day, notes: ['x'.repeat(1000)] }, kept: { from: day, to: day } },
    { case: 'a long text cut to 64 characters', value: { from: 'a'.repeat(65), to: 'b'.repeat(64) }, kept: { from: 'a'.repeat(64), to: 'b'.repeat(64) } },
    { case: 'no half character at the cut', value: { from: `${'a'.repeat(63)}😀` }, kept: { from: 'a'.repeat(63) } },
    { case: 'a whole character before the cut', value: { from: `${'a'.repeat(62)}😀z` }, kept: { from: `${'a'.repeat(62)}😀` } },
  ])('$case', ({ value, kept }) => {
    expect(indexDateRange(value)).toEqual(kept);
  });
});

describe('readManifest', () => {
  test.each([
    { raw: 'texto', read: { title: '', meSender: '', participants: [] } },
    { raw: [1, 2], read: { title: '', meSender: '', participants: [] } },
    {
      raw: { title: 3, meSender: ['Ana'], participants: 'Ana', dateRange: { from: '2024-01-01' }, skin: 5 },
      read: { title: '', meSender: '', participants: [] },
    },
    {
      raw: {
        title: 'Viaje',
        displayName: 'V',
        dateRange: { from: '2024-01-01', to: '2024-02-01', extra: 1 },
        skin: 'classic-dark',
        meSender: 'Ana',
        participants: ['Ana', 4, 'Luis'],
      },
      read: {
        title: 'Viaje',
        displayName: 'V',
        dateRange: { from: '2024-01-01', to: '2024-02-01' },
        skin: 'classic-dark',
        meSender: 'Ana',
        participants: ['Ana', 'Luis'],
      },
    },
  ])('$raw', ({ raw, read }) => {
    expect(readManifest(raw)).toEqual(read);
  });
});

test('mapThemes copies exactly the page keys and gives missing metrics an empty object', () => {
  const palette = { id: 'p', label: 'P', appearance: 'light', colors: {}, doodleOpacity: 0 } as const;
  const base = { id: 't', label: 'T', hint: 'h', palettes: [palette], defaultPalette: 'p', scene: null };
  const mapped = mapThemes([
    { ...base, metrics: null, extra: true } as never,
    { ...base },
    { ...base, metrics: { 'bubble-in-radius': 4 } },
  ]);
  expect(mapped.map((theme) => theme.metrics)).toEqual([{}, {}, { 'bubble-in-radius': 4 }]);
  expect(Object.keys(mapped[0]!)).toEqual(['id', 'label', 'hint', 'palettes', 'defaultPalette', 'metrics', 'scene']);
});

test.each([
  { answer: true, yes: true },
  { answer: false, yes: false },
  { answer: Promise.resolve(false), yes: false },
  { answer: Promise.resolve(true), yes: true },
  { answer: 'yes', yes: false },
])('confirm answered $answer is yes: $yes', async ({ answer, yes }) => {
  vi.spyOn(window, 'confirm').mockReturnValue(answer as boolean);
  expect(await confirm('¿Seguro?')).toBe(yes);
});
