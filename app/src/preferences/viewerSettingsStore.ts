import { useCallback, useEffect, useMemo, useState } from 'react';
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
  /** Merges into the active archive's record; does nothing without an active archive. */
  readonly update: (partial: ViewerSettingsUpdate) => void;
  /** Drops the record of `id`; writes only when there was one. */
  readonly remove: (id: string) => void;
}

/**
 * The run's viewer settings, held by the root view (a hook: call it once per rendering).
 * Loaded once when the view is created; the whole collection is written after the first
 * painting and after every change.
 */
export function viewerSettingsStore(activeId: string | null): ViewerSettingsStore {
  const [collection, setCollection] = useState<ViewerSettingsCollection>(loadViewerSettings);

  useEffect(() => {
    saveViewerSettings(collection);
  }, [collection]);

  const update = useCallback(
    (partial: ViewerSettingsUpdate) => {
      if (activeId === null) return;
      setCollection((previous) => ({ ...previous, [activeId]: mergeSettings(previous[activeId], partial) }));
    },
    [activeId],
  );

  const remove = useCallback((id: string) => {
    setCollection((previous) => {
      if (!Object.hasOwn(previous, id)) return previous;
      const { [id]: _dropped, ...rest } = previous;
      return rest;
    });
  }, []);

  const record = activeId !== null && Object.hasOwn(collection, activeId) ? collection[activeId] : undefined;
  const settings = useMemo(() => readSettings(record), [record]);

  return { settings, update, remove };
}
