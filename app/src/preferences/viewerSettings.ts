import type { ViewerSettings, ViewerSettingsCollection } from '../types';
import { isPlainObject } from '../values';
import { asideStamp, writeBack } from '../writeBack';

const viewerSettingsKey = 'zelvantochat.viewer-settings.v1';

const textFields = ['skin', 'palette', 'meSender', 'displayName', 'subtitle'] as const;

export type ViewerSettingsUpdate = { readonly [K in (typeof textFields)[number]]?: string | undefined };

/**
 * The stored collection; storage that fails, text that does not parse or a value that is no object gives {}.
 * A stored value that cannot be written back (nested too deep) would make every later write fail,
 * so it is left out of the answer once the stored text is kept aside under a key of its own; if
 * that copy cannot be made, the answer keeps it and the writes fail as before, losing nothing stored.
 */
export function loadViewerSettings(): ViewerSettingsCollection {
  let parsed: unknown;
  let stored: string | null;
  try {
    stored = window.localStorage.getItem(viewerSettingsKey);
    if (stored === null || stored === '') return {};
    parsed = JSON.parse(stored);
  } catch {
    return {};
  }
  if (!isPlainObject(parsed)) return {};
  const written = writeBack(parsed as ViewerSettingsCollection);
  if (!written.partial) return written.kept;
  try {
    window.localStorage.setItem(`${viewerSettingsKey}.unwritable-${asideStamp()}`, stored);
    return written.kept;
  } catch {
    return parsed as ViewerSettingsCollection;
  }
}

/**
 * Writes the whole collection as compact JSON and answers whether the web view took it. A failure
 * is not thrown: memory still governs the run. The web view throws only for what it refuses at
 * once (past the origin's quota); a disk that is full or read-only fails later, out of its sight.
 */
export function saveViewerSettings(collection: ViewerSettingsCollection): boolean {
  try {
    window.localStorage.setItem(viewerSettingsKey, JSON.stringify(collection));
    return true;
  } catch {
    return false;
  }
}

/** The record as the page reads it: a stored value that is no object, or a field that is no text, is absent. */
export function readSettings(record: unknown): ViewerSettings {
  if (!isPlainObject(record)) return {};
  const settings: Record<string, unknown> = { ...record };
  for (const field of textFields) {
    if (field in settings && typeof settings[field] !== 'string') delete settings[field];
  }
  return settings;
}

/** `record` with every key of `partial` set to its value; a key without a value is removed. */
export function mergeSettings(record: unknown, partial: ViewerSettingsUpdate): ViewerSettings {
  const merged: Record<string, unknown> = isPlainObject(record) ? { ...record } : {};
  for (const [key, value] of Object.entries(partial)) {
    if (value === undefined || value === null) delete merged[key];
    else merged[key] = value;
  }
  return merged;
}
