import { useCallback, useEffect, useMemo, useRef, useState, type UIEvent } from 'react';
import type { ChatConfig, Locale, Theme, ViewerSettings } from '../types';
import { lookupText } from '../i18n/texts';
import type { ViewerSettingsUpdate } from '../preferences/viewerSettings';
import { findTheme, listThemeOptions } from '../theme/themes';
import { ThemeScene } from '../theme/ThemeScene';
import type { DesktopMedia } from '../media/DesktopMedia';
import { Lightbox } from '../media/Lightbox';
import { buildDateIndex } from '../search/dateIndex';
import { DateNavigator } from '../search/DateNavigator';
import { scrollToElement, scrollToEnd } from '../search/scroll';
import { buildSearchCorpus, hitsIn, isSearchable, stepHit, type SearchCorpus } from '../search/search';
import { SearchBar } from '../search/SearchBar';
import { SettingsSheet } from '../settings/SettingsSheet';
import { layDayOf, nameRowsWithId } from './layDays';
import { MessageList } from './MessageList';
import { readMessages } from './messages';
import { isNonEmptyText, textList } from '../values';
import { avatarOf } from './people';

/** The "↓" button shows while more than this many pixels of the chat lie below the view. */
export const downButtonDistance = 700;

export interface ChatScreenProps {
  /** The chat's `messages` as parsed from chat.json; anything but a list shows an empty chat. */
  messages: unknown;
  media: DesktopMedia;
  /** The user's participant, from `resolveMeSender`. */
  meSender: string;
  baseConfig: ChatConfig;
  settings: ViewerSettings;
  /** Answers false when the change could not be stored for later runs. */
  onSettings: (partial: ViewerSettingsUpdate) => boolean | void;
  locale?: Locale;
  skin: string;
  paletteId: string | undefined;
  carriedThemes: readonly Theme[];
  participants: readonly string[];
  onBack?: () => void;
}

/** The conversation of the active archive: header, message area, "↓" button and the layers over them. */
export function ChatScreen({
  messages,
  media,
  meSender,
  baseConfig,
  settings,
  onSettings,
  locale = 'es',
  skin,
  paletteId,
  carriedThemes,
  participants,
  onBack,
}: ChatScreenProps) {
  const [lightboxSrc, setLightboxSrc] = useState<string | null>(null);
  const [searchOpen, setSearchOpen] = useState(false);
  const [dateOpen, setDateOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [showDown, setShowDown] = useState(false);
  const [query, setQuery] = useState('');
  const [hits, setHits] = useState<readonly string[]>([]);
  const [currentHit, setCurrentHit] = useState(0);
  const body = useRef<HTMLElement>(null);

  const rows = useMemo(() => readMessages(messages), [messages]);
  const dateIndex = useMemo(() => buildDateIndex(rows), [rows]);
  // The texts' search forms, made at the first query and again only when the messages change.
  const corpus = useRef<{ rows: readonly unknown[]; corpus: SearchCorpus } | null>(null);
  const searchCorpus = () => {
    if (corpus.current?.rows !== rows) corpus.current = { rows, corpus: buildSearchCorpus(rows) };
    return corpus.current.corpus;
  };
  // Made just after the bar opens, so that the first keystroke of a long chat only compares.
  useEffect(() => {
    if (!searchOpen) return;
    const timer = window.setTimeout(searchCorpus, 0);
    return () => window.clearTimeout(timer);
  }, [searchOpen, rows]);
  const people = useMemo(() => textList(participants), [participants]);
  const me = typeof meSender === 'string' ? meSender : '';
  const title = typeof baseConfig?.title === 'string' ? baseConfig.title : '';

  const themeOptions = useMemo(() => listThemeOptions(carriedThemes), [carriedThemes]);
  const activeTheme = useMemo(() => findTheme(skin, carriedThemes), [skin, carriedThemes]);
  // The scene comes from the archive's own themes only, even when a built-in theme has the same id.
  const sceneTheme = useMemo(() => {
    const carried = carriedThemes.find((theme) => theme.id === skin);
    return carried?.scene ? carried : undefined;
  }, [skin, carriedThemes]);

  const openImage = useCallback((src: string) => setLightboxSrc(src), []);
  const closeImage = useCallback(() => setLightboxSrc(null), []);
  const closeDate = useCallback(() => setDateOpen(false), []);
  // A row may wait for its id, and a day not laid out yet draws nothing and has no place to scroll
  // to: the rows to bear the id are named and the day laid out first.
  const goTo = (id: string, flash = false) => {
    nameRowsWithId(id);
    if (body.current) layDayOf(document.getElementById(id), body.current);
    scrollToElement(id, flash);
  };
  const jumpToDay = useCallback((firstDay: string) => goTo(`day-${firstDay}`), []);

  // Every input starts again at the earliest hit, also when the hits stay the same.
  const onQuery = (value: string) => {
    const found = isSearchable(value) ? hitsIn(searchCorpus(), value) : [];
    setQuery(value);
    setHits(found);
    setCurrentHit(0);
    if (found.length > 0) goTo(`m${found[0]}`, true);
  };
  const stepSearch = (step: number) => {
    if (hits.length === 0) return;
    const next = stepHit(currentHit, step, hits.length);
    setCurrentHit(next);
    goTo(`m${hits[next]}`, true);
  };
  // The current hit stays; the next query resets it.
  const closeSearch = () => {
    setSearchOpen(false);
    setQuery('');
    setHits([]);
  };
  const closeSettings = useCallback(() => setSettingsOpen(false), []);

  // Checked on scroll events only: growing content (photos that load) does not show the button by itself.
  const onScroll = useCallback((event: UIEvent<HTMLElement>) => {
    const area = event.currentTarget;
    setShowDown(area.scrollHeight - area.scrollTop - area.clientHeight > downButtonDistance);
  }, []);
  const goToBottom = () => {
    if (body.current) scrollToEnd(body.current);
  };

  const shownName = isNonEmptyText(settings?.displayName) ? settings.displayName : title;
  const subtitle = isNonEmptyText(settings?.subtitle) ? settings.subtitle : '';
  const text = (key: Parameters<typeof lookupText>[1]) => lookupText(locale, key);

  return (
    <div className={sceneTheme ? 'chat has-theme-scene' : 'chat'}>
      {sceneTheme && <ThemeScene theme={sceneTheme} paletteId={paletteId} />}
      <header className="chat-header">
        {onBack && (
          <button type="button" className="hbtn back" aria-label={text('chat.back')} onClick={onBack}>
            ←
          </button>
        )}
        <div className="avatar">{avatarOf(shownName)}</div>
        <div className="chat-title">
          <div className="name">{shownName}</div>
          {subtitle !== '' && <div className="subtitle">{subtitle}</div>}
        </div>
        <div className="header-actions">
          <button type="button" className="hbtn" aria-label={text('chat.search')} onClick={() => setSearchOpen(true)}>
            🔍
          </button>
          <button type="button" className="hbtn" aria-label={text('chat.date')} onClick={() => setDateOpen(true)}>
            📅
          </button>
          <button type="button" className="hbtn" aria-label={text('chat.settings')} onClick={() => setSettingsOpen(true)}>
            ⚙
          </button>
        </div>
      </header>
      {searchOpen && (
        <SearchBar
          query={query}
          count={hits.length}
          position={hits.length > 0 ? currentHit + 1 : 0}
          locale={locale}
          onQuery={onQuery}
          onPrev={() => stepSearch(-1)}
          onNext={() => stepSearch(1)}
          onClose={closeSearch}
        />
      )}
      <main className="chat-body" ref={body} onScroll={onScroll}>
        <MessageList messages={rows} media={media} meSender={me} locale={locale} onOpenImage={openImage} />
      </main>
      {showDown && (
        <button type="button" className="fab-down" aria-label={text('chat.go_to_bottom')} onClick={goToBottom}>
          ↓
        </button>
      )}
      {lightboxSrc !== null && <Lightbox src={lightboxSrc} locale={locale} onClose={closeImage} />}
      {dateOpen && <DateNavigator index={dateIndex} locale={locale} onJump={jumpToDay} onClose={closeDate} />}
      {settingsOpen && (
        <SettingsSheet
          settings={settings}
          defaultName={title}
          defaultSubtitle=""
          locale={locale}
          skin={skin}
          themeOptions={themeOptions}
          paletteOptions={activeTheme?.palettes ?? []}
          activePaletteId={paletteId}
          participants={people}
          activeMeSender={me}
          onChange={onSettings}
          onClose={closeSettings}
        />
      )}
    </div>
  );
}
