import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { Locale } from '../types';
import { lookupText } from '../i18n/texts';
import { hitCounter } from './search';

export interface SearchBarProps {
  query: string;
  count: number;
  /** The current hit plus 1, or 0 without hits. */
  position: number;
  locale: Locale;
  onQuery: (value: string) => void;
  onPrev: () => void;
  onNext: () => void;
  onClose: () => void;
}

/** The search row under the chat header: input, hit counter, previous, next and close. */
export function SearchBar({ query, count, position, locale, onQuery, onPrev, onNext, onClose }: SearchBarProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // The Enter that confirms an input method's composition is not a step.
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) onPrev();
      else onNext();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };

  return (
    <div className="searchbar">
      <input
        ref={input}
        type="text"
        value={query}
        placeholder={lookupText(locale, 'search.placeholder')}
        onChange={(event) => onQuery(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <span className="search-count">{hitCounter(query, position, count)}</span>
      <button type="button" className="search-nav" aria-label={lookupText(locale, 'search.prev')} disabled={count === 0} onClick={onPrev}>
        ▲
      </button>
      <button type="button" className="search-nav" aria-label={lookupText(locale, 'search.next')} disabled={count === 0} onClick={onNext}>
        ▼
      </button>
      <button type="button" className="search-close" aria-label={lookupText(locale, 'search.close')} onClick={onClose}>
        ✕
      </button>
    </div>
  );
}
