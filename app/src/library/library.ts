// The library of imported archives: the folder zelvantos in the application-local-data folder
// holds index.json (newest entry first, compact JSON) and one copy of each archive.
import { invoke } from '../shell/core';
import { open } from '../shell/dialog';
import { copyFile, exists, mkdir, readTextFile, remove, writeTextFile } from '../shell/fs';
import { join, resolveDirectory } from '../shell/path';
import { TextFailure } from '../i18n/textFailure';
import type { IndexDateRange, LibraryEntry, LibraryList, OpenResult, Theme, ThemeRecord } from '../types';
import { isNonEmptyText, isPlainObject } from '../values';
import { asideStamp, writeBack } from '../writeBack';

const folder = 'zelvantos';
const indexPath = `${folder}/index.json`;
const appData = { baseDir: 'appLocalData' } as const;

/** The relative path of an archive's copy in the library. */
export function libraryCopyPath(id: string): string {
  return `${folder}/${id}.zelvanto`;
}

/** An archive id as the backend makes it: 16 lower-case hexadecimal digits. */
export function isArchiveId(id: unknown): id is string {
  return typeof id === 'string' && /^[0-9a-f]{16}$/.test(id);
}

/** The library's title of an archive: its manifest's `title`, else `displayName`, else "Zelvanto". */
export function libraryTitle(manifest: unknown): string {
  if (isPlainObject(manifest)) {
    if (isNonEmptyText(manifest.title)) return manifest.title;
    if (isNonEmptyText(manifest.displayName)) return manifest.displayName;
  }
  return 'Zelvanto';
}

/** The day of a date text: its first 10 characters. */
export function datePart(date: string): string {
  return date.slice(0, 10);
}

/** The longest date text an entry keeps: the screen shows 10 characters, and every import rewrites the whole index. */
const dateTextLimit = 64;

function boundedDateText(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  if (value.length <= dateTextLimit) return value;
  const cut = value.slice(0, dateTextLimit);
  // A cut between the two halves of a surrogate pair would leave half a character.
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}

/**
 * What a new entry keeps of the manifest's `dateRange`: the texts `from` and `to`, whichever it
 * has, each bounded; undefined when it has neither. Nothing else of it is read by any screen.
 */
export function indexDateRange(dateRange: unknown): IndexDateRange | undefined {
  if (!isPlainObject(dateRange)) return undefined;
  const from = boundedDateText(dateRange.from);
  const to = boundedDateText(dateRange.to);
  if (from === undefined && to === undefined) return undefined;
  return { ...(from !== undefined && { from }), ...(to !== undefined && { to }) };
}

/** The `id` of an index element, or undefined for an element that is not an object. */
export function entryId(element: unknown): unknown {
  return isPlainObject(element) ? element.id : undefined;
}

/**
 * Whether an index element is an entry of `id`. A hand-edited index may hold an `id` that is no
 * text, or none: such an entry is still the one of its row, so that it can be opened and removed.
 * Ids that are JSON objects or lists compare by their JSON text.
 */
export function isEntryOf(element: unknown, id: unknown): boolean {
  if (!isPlainObject(element)) return false;
  const own = element.id;
  if (own === id) return true;
  if (typeof own !== 'object' || typeof id !== 'object' || own === null || id === null) return false;
  try {
    return JSON.stringify(own) === JSON.stringify(id);
  } catch {
    return false;
  }
}

/** The file-open dialog for one archive; null when the user chose nothing. */
export async function pickArchiveFile(): Promise<string | null> {
  const chosen = await open({ multiple: false, filters: [{ name: 'Zelvanto', extensions: ['zelvanto'] }] });
  return typeof chosen === 'string' ? chosen : null;
}

/** Every theme record with exactly the keys the page uses; missing or null metrics become empty. */
export function mapThemes(themes: readonly ThemeRecord[]): Theme[] {
  return themes.map(({ id, label, hint, palettes, defaultPalette, metrics, scene }) => ({
    id,
    label,
    hint,
    palettes,
    defaultPalette,
    metrics: metrics ?? {},
    scene,
  }));
}

export async function openArchivePath(path: string): Promise<OpenResult> {
  const result = await invoke<OpenResult<ThemeRecord>>('open_zelvanto_path', { path });
  return { ...result, themes: mapThemes(result.themes) };
}

export async function closeArchive(id: string): Promise<void> {
  await invoke('close_zelvanto', { id });
}

interface IndexRead {
  readonly list: LibraryList;
  /** The file exists but does not read as a list: the next write must keep it aside. */
  readonly unreadable: boolean;
}

async function readIndex(): Promise<IndexRead> {
  let present: unknown;
  try {
    present = await exists(indexPath, appData);
  } catch {
    return { list: [], unreadable: false };
  }
  if (present !== true) return { list: [], unreadable: false };
  try {
    const value: unknown = JSON.parse(await readTextFile(indexPath, appData));
    return Array.isArray(value) ? { list: value, unreadable: false } : { list: [], unreadable: true };
  } catch {
    return { list: [], unreadable: true };
  }
}

/** The index read from disk; a missing, unreadable or non-list index is an empty library. */
export async function loadLibrary(): Promise<LibraryList> {
  return (await readIndex()).list;
}

/** Writes the list as compact JSON, without what cannot be written back (see `writeBack`). */
export async function saveLibrary(list: LibraryList): Promise<void> {
  await mkdir(folder, { ...appData, recursive: true });
  await writeTextFile(indexPath, writeBack(list).text, appData);
}

/**
 * Saves `list` over the index that `read` came from. An index that could not be read, or one
 * holding a value that cannot be written back (nested too deep), is the user's file all the
 * same: it is kept beside the new one, and without that copy nothing is written.
 */
async function replaceIndex(list: LibraryList, read: IndexRead): Promise<void> {
  const written = writeBack(list);
  if (read.unreadable || written.partial) {
    const reason = read.unreadable ? 'unreadable' : 'unwritable';
    await copyFile(indexPath, `${indexPath}.${reason}-${asideStamp()}`, {
      fromPathBaseDir: 'appLocalData',
      toPathBaseDir: 'appLocalData',
    });
  }
  await saveLibrary(written.kept);
}

export interface Imported {
  readonly entry: LibraryEntry;
  readonly opened: OpenResult;
}

/**
 * Opens the chosen file, copies it into the library and puts its entry first in the index.
 * A listed copy is replaced only by the same bytes: another file under the same id (the id is a
 * 64-bit hash, so it can be forged) fails the import and changes nothing. A copy this import made
 * is removed again when the index cannot be saved, so failed imports leave nothing behind.
 */
export async function importArchive(path: string): Promise<Imported> {
  await mkdir(folder, { ...appData, recursive: true });
  const opened = await openArchivePath(path);
  const file = libraryCopyPath(opened.id);
  const dateRange = indexDateRange(isPlainObject(opened.manifest) ? opened.manifest.dateRange : undefined);
  const entry: LibraryEntry = {
    id: opened.id,
    title: libraryTitle(opened.manifest),
    ...(dateRange !== undefined && { dateRange }),
    file,
    addedAt: new Date().toISOString(),
  };
  // Importing the library's own copy again: a file cannot be copied onto itself, and need not be.
  const copy = await join(await resolveDirectory('appLocalData'), file);
  const madeCopy = copy !== path && (await copyIntoLibrary(path, opened.id));
  try {
    const read = await readIndex();
    await replaceIndex([entry, ...read.list.filter((element) => entryId(element) !== entry.id)], read);
  } catch (failure) {
    if (madeCopy) await remove(file, appData).catch(() => undefined);
    throw failure;
  }
  return { entry, opened };
}

/** Copies `path` to the copy of `id`; answers whether the copy is new (none was there before). */
async function copyIntoLibrary(path: string, id: string): Promise<boolean> {
  const file = libraryCopyPath(id);
  // A copy whose presence cannot be told counts as there: it is then neither replaced by other bytes nor removed.
  const existed = await exists(file, appData).then((answer) => answer !== false, () => true);
  const listed = existed && (await loadLibrary()).some((element) => entryId(element) === id);
  if (listed) {
    const same = await copyFile(path, file, { toPathBaseDir: 'appLocalData', keepDifferent: true });
    if (same !== true) throw new TextFailure('home.id_taken');
  } else {
    await copyFile(path, file, { toPathBaseDir: 'appLocalData' });
  }
  return !existed;
}

/** Opens an entry's copy: its `file` joined to the application-local-data folder. */
export async function openFromLibrary(entry: { readonly file: string }): Promise<OpenResult> {
  return openArchivePath(await join(await resolveDirectory('appLocalData'), entry.file));
}

/**
 * Drops every entry of `id` from the index, then deletes the copy and closes the archive, and
 * answers the saved list. The index is saved first, so a failed save loses no copy; only the
 * copy's own path is ever deleted, whatever a hand-edited `file` says.
 */
export async function removeFromLibrary(id: unknown): Promise<LibraryList> {
  const read = await readIndex();
  const listed = read.list.some((element) => isEntryOf(element, id));
  const remaining = read.list.filter((element) => !isEntryOf(element, id));
  await replaceIndex(remaining, read);
  if (listed && isArchiveId(id)) {
    const copy = libraryCopyPath(id);
    try {
      if ((await exists(copy, appData)) === true) await remove(copy, appData);
    } catch {
      // A copy that cannot be deleted stays behind; the entry is gone either way.
    }
  }
  try {
    if (typeof id === 'string') await closeArchive(id);
  } catch {
    // Not open, or already closed.
  }
  return remaining;
}
