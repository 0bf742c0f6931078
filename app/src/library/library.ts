// The library of imported archives: the folder zelvantos in the application-local-data folder
// holds index.json (newest entry first, compact JSON) and one copy of each archive.
import { invoke } from '../shell/core';
import { open } from '../shell/dialog';
import { copyFile, exists, mkdir, readTextFile, remove, writeTextFile } from '../shell/fs';
import { join, resolveDirectory } from '../shell/path';
import type { LibraryEntry, LibraryList, OpenResult, Theme, ThemeRecord } from '../types';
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

/** Opens the chosen file, copies it into the library and puts its entry first in the index. */
export async function importArchive(path: string): Promise<Imported> {
  await mkdir(folder, { ...appData, recursive: true });
  const opened = await openArchivePath(path);
  const file = libraryCopyPath(opened.id);
  // Importing the library's own copy again: a file cannot be copied onto itself, and need not be.
  const copy = await join(await resolveDirectory('appLocalData'), file);
  if (copy !== path) await copyFile(path, file, { toPathBaseDir: 'appLocalData' });
  const manifest = opened.manifest;
  const dateRange = isPlainObject(manifest) ? manifest.dateRange : undefined;
  const entry: LibraryEntry = {
    id: opened.id,
    title: libraryTitle(manifest),
    ...(isPlainObject(dateRange) && { dateRange }),
    file,
    addedAt: new Date().toISOString(),
  };
  const read = await readIndex();
  await replaceIndex([entry, ...read.list.filter((element) => entryId(element) !== entry.id)], read);
  return { entry, opened };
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
