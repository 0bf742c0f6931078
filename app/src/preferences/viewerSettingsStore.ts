import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { ViewerSettings, ViewerSettingsCollection } from '../types';
import {
  loadViewerSettings,
  mergeSettings,
  readSettings,
  saveViewerSettings,
  type ViewerSettingsUpdate,
} from './viewerSettings';

export interface ViewerSettingsStore {
  /** The active archive's record; empty without an active archive or a stored record. */
  readonly settings: ViewerSettings;
  /**
   * Merges into the active archive's record and writes the collection at once; answers false when
   * the web view refused the write (the change then holds for this run only). Does nothing without
   * an active archive.
   */
  readonly update: (partial: ViewerSettingsUpdate) => boolean;
  /** Drops the record of `id`; writes only when there was one. */
  readonly remove: (id: string) => void;
}

/**
 * The run's viewer settings, held by the root view (a hook: call it once per rendering).
 * Loaded once when the view is created; the whole collection is written after the first
 * painting, after a removal, and at once by every update.
 */
export function viewerSettingsStore(activeId: string | null): ViewerSettingsStore {
  const [collection, setCollection] = useState<ViewerSettingsCollection>(loadViewerSettings);
  // An update writes at once, so that the user hears of a refused write; the effect writes the
  // rest (the first rendering, a removal), never the same collection twice.
  const latest = useRef(collection);
  const written = useRef<ViewerSettingsCollection | null>(null);
  latest.current = collection;

  useEffect(() => {
    if (written.current === collection) return;
    written.current = collection;
    saveViewerSettings(collection);
  }, [collection]);

  const update = useCallback(
    (partial: ViewerSettingsUpdate) => {
      if (activeId === null) return true;
      const previous = latest.current;
      const next = { ...previous, [activeId]: mergeSettings(previous[activeId], partial) };
      latest.current = next;
      written.current = next;
      setCollection(next);
      return saveViewerSettings(next);
    },
    [activeId],
  );

  const remove = useCallback((id: string) => {
    const previous = latest.current;
    if (!Object.hasOwn(previous, id)) return;
    const { [id]: _dropped, ...rest } = previous;
    latest.current = rest;
    setCollection(rest);
  }, []);

  const record = activeId !== null && Object.hasOwn(collection, activeId) ? collection[activeId] : undefined;
  const settings = useMemo(() => readSettings(record), [record]);

  return { settings, update, remove };
}
