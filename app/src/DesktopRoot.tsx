import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { LibraryList, Locale, OpenResult } from './types';
import { initialLocale, saveLocale } from './i18n/locale';
import { viewerSettingsStore } from './preferences/viewerSettingsStore';
import { resolveActiveTheme } from './theme/themes';
import { systemPrefersDark } from './theme/variables';
import { useThemeApplication } from './theme/useThemeApplication';
import { HomeScreen } from './home/HomeScreen';
import { TextFailure } from './i18n/textFailure';
import { ChatScreen } from './chat/ChatScreen';
import { chatTitle, resolveMeSender } from './chat/people';
import { DesktopMedia } from './media/DesktopMedia';
import { entryId, importArchive, isEntryOf, libraryCopyPath, loadLibrary, openFromLibrary, removeFromLibrary } from './library/library';
import { readManifest } from './library/manifest';
import { isPlainObject } from './values';

/** `list` with `result` added, unless an archive of its id is already there (the first one stays). */
function withOpened(list: readonly OpenResult[], result: OpenResult): readonly OpenResult[] {
  return list.some((archive) => archive.id === result.id) ? list : [...list, result];
}

/**
 * The top of the page: the library, the archives opened in this run, the one on screen and the
 * language. Shows the chat of the active archive, else the home screen, and applies the theme.
 */
export function DesktopRoot() {
  const [locale, setLocale] = useState<Locale>(initialLocale);
  const [library, setLibrary] = useState<LibraryList>([]);
  const [opened, setOpened] = useState<readonly OpenResult[]>([]);
  const [activeId, setActiveId] = useState<string | null>(null);
  const store = viewerSettingsStore(activeId);

  // The handlers run after awaits: they read the state current at that moment, not their render's.
  const current = useRef({ library, opened });
  current.current = { library, opened };

  const active = opened.find((archive) => archive.id === activeId);
  const manifest = useMemo(() => (active ? readManifest(active.manifest) : null), [active]);
  const carried = active?.themes ?? [];
  // The system's appearance is asked afresh at every rendering; no change of it is watched.
  const { skin, theme, paletteId } = resolveActiveTheme({
    savedSkin: store.settings.skin,
    savedPaletteId: store.settings.palette,
    manifestSkin: manifest?.skin ?? null,
    carried,
    prefersDark: systemPrefersDark(),
  });
  useThemeApplication(skin, theme, paletteId);

  useEffect(() => {
    saveLocale(locale);
  }, [locale]);

  useEffect(() => {
    let live = true;
    loadLibrary().then(
      (list) => live && setLibrary(list),
      () => live && setLibrary([]),
    );
    return () => {
      live = false;
    };
  }, []);

  const onImport = useCallback(async (path: string) => {
    const { entry, opened: result } = await importArchive(path);
    setLibrary((list) => [entry, ...list.filter((element) => entryId(element) !== entry.id)]);
    setOpened((list) => withOpened(list, result));
    setActiveId(result.id);
  }, []);

  const onSelect = useCallback(async (id: unknown) => {
    if (typeof id === 'string' && current.current.opened.some((archive) => archive.id === id)) {
      setActiveId(id);
      return;
    }
    const entry = current.current.library.find((element) => isEntryOf(element, id));
    if (!isPlainObject(entry)) return;
    const file = typeof entry.file === 'string' ? entry.file : typeof id === 'string' ? libraryCopyPath(id) : null;
    // The copy was replaced by another archive's file (that one is open now, but it is not this
    // entry), or a hand-edited entry names no copy at all: either way the row is to be removed.
    if (file === null) throw new TextFailure('home.copy_replaced');
    const result = await openFromLibrary({ file });
    setOpened((list) => withOpened(list, result));
    if (result.id !== id) throw new TextFailure('home.copy_replaced');
    setActiveId(result.id);
  }, []);

  const { remove: forgetSettings } = store;
  const onRemove = useCallback(
    async (id: unknown) => {
      const list = await removeFromLibrary(id);
      setLibrary(list);
      setOpened((archives) => archives.filter((archive) => archive.id !== id));
      if (typeof id === 'string') forgetSettings(id);
      setActiveId((shown) => (shown === id ? null : shown));
    },
    [forgetSettings],
  );

  const onBack = useCallback(() => setActiveId(null), []);

  // Made anew only when the active archive changes, so the message list is not drawn again for nothing.
  const media = useMemo(() => (active ? new DesktopMedia(active.id, active.media) : null), [active]);
  const messages = useMemo(() => (active && isPlainObject(active.chat) ? active.chat.messages : undefined), [active]);

  if (active && manifest && media) {
    const meSender = resolveMeSender(store.settings.meSender, manifest.meSender, manifest.participants);
    const title = chatTitle(manifest.title, manifest.displayName, manifest.participants, meSender);
    return (
      <ChatScreen
        messages={messages}
        media={media}
        meSender={meSender}
        baseConfig={{ title }}
        settings={store.settings}
        onSettings={store.update}
        locale={locale}
        skin={skin}
        paletteId={paletteId}
        carriedThemes={carried}
        participants={manifest.participants}
        onBack={onBack}
      />
    );
  }
  return (
    <HomeScreen
      library={library}
      activeId={activeId}
      locale={locale}
      onLocaleChange={setLocale}
      onImport={onImport}
      onSelect={onSelect}
      onRemove={onRemove}
    />
  );
}
