import { useState } from 'react';
import type { LibraryList, Locale } from '../types';
import { lookupText, type TextKey } from '../i18n/texts';
import { TextFailure } from '../i18n/textFailure';
import { datePart, pickArchiveFile } from '../library/library';
import { readDateRange } from '../library/manifest';
import { isPlainObject } from '../values';
import { confirm } from '../shell/confirm';
import { LocaleSwitch } from './LocaleSwitch';

export interface HomeScreenProps {
  readonly library: LibraryList;
  readonly activeId: string | null;
  readonly locale: Locale;
  readonly onLocaleChange: (locale: Locale) => void;
  readonly onImport: (path: string) => Promise<void>;
  /** Take the row's `id` as the index holds it: an archive id, or whatever a hand-edited index put there. */
  readonly onSelect: (id: unknown) => Promise<void>;
  readonly onRemove: (id: unknown) => Promise<void>;
}

/** A failure as the error line shows it: an error's message, anything else as text. */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** The error line keeps the key of a page text, so a language switch redraws it. */
type ErrorLine = { readonly key: TextKey } | { readonly text: string };

function errorLine(failure: unknown): ErrorLine {
  return failure instanceof TextFailure ? { key: failure.key } : { text: failureText(failure) };
}

interface EntryRow {
  readonly key: string;
  readonly id: unknown;
  readonly title: string;
  readonly dates: string | null;
}

/**
 * The rows of the index elements that are objects. A hand-edited index may list an id twice or
 * hold other values; each row still gets a key of its own.
 */
function entryRows(library: LibraryList): EntryRow[] {
  const seen = new Map<string, number>();
  const rows: EntryRow[] = [];
  for (const element of library) {
    if (!isPlainObject(element)) continue;
    const { id } = element;
    const keyText = typeof id === 'string' ? id : typeof id;
    const occurrence = seen.get(keyText) ?? 0;
    seen.set(keyText, occurrence + 1);
    const range = readDateRange(element.dateRange);
    rows.push({
      key: `${keyText}#${occurrence}`,
      id,
      title: typeof element.title === 'string' ? element.title : '',
      dates: range ? ` · ${datePart(range.from)} – ${datePart(range.to)}` : null,
    });
  }
  return rows;
}

function Wordmark({ name }: { name: string }) {
  return (
    <h1 className="zv-wordmark">
      <svg className="zv-star" viewBox="0 0 100 100" aria-hidden="true">
        <path d="M 50 0 Q 50 50 100 50 Q 50 50 50 100 Q 50 50 0 50 Q 50 50 50 0 Z" fill="#D9A86C" />
      </svg>{' '}
      {name}
    </h1>
  );
}

/** The library: import a new archive, open or remove an entry, choose the language. */
export function HomeScreen({ library, activeId, locale, onLocaleChange, onImport, onSelect, onRemove }: HomeScreenProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<ErrorLine | null>(null);
  const text = (key: TextKey) => lookupText(locale, key);

  const whileBusy = async (work: () => Promise<void>) => {
    setError(null);
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      setError(errorLine(failure));
    } finally {
      setBusy(false);
    }
  };

  const importArchive = () =>
    whileBusy(async () => {
      const path = await pickArchiveFile();
      if (path !== null) await onImport(path);
    });

  const removeEntry = async (id: unknown) => {
    if (!(await confirm(text('home.remove_confirm')))) return;
    setError(null);
    try {
      await onRemove(id);
    } catch (failure) {
      setError(errorLine(failure));
    }
  };

  const rows = entryRows(library);
  return (
    <div className="zelvanto-home">
      <header className="zv-brand">
        <Wordmark name={text('brand.name')} />
        <LocaleSwitch locale={locale} onChange={onLocaleChange} />
      </header>
      <div className="zv-body">
        <p className="zv-tagline">{text('home.tagline')}</p>
        <button type="button" className="zv-open" disabled={busy} onClick={importArchive}>
          {busy ? text('common.opening') : text('home.open')}
        </button>
        {error !== null && <p className="error">{'key' in error ? text(error.key) : error.text}</p>}
        <ul>
          {rows.map((row) => (
            <li key={row.key}>
              <button
                type="button"
                className={row.id === activeId ? 'active' : undefined}
                disabled={busy}
                onClick={() => whileBusy(() => onSelect(row.id))}
              >
                <strong>{row.title}</strong>
                {row.dates !== null && <span>{row.dates}</span>}
              </button>
              <button
                type="button"
                className="remove"
                aria-label={text('home.remove_label')}
                title={text('home.remove_label')}
                onClick={() => removeEntry(row.id)}
              >
                ✕
              </button>
            </li>
          ))}
        </ul>
        {rows.length === 0 && <p className="zv-empty">{text('home.empty')}</p>}
      </div>
    </div>
  );
}
