import { useEffect, useState } from 'react';
import type { Locale, OpenResult } from './types';
import { lookupText } from './i18n/texts';
import { initialLocale, saveLocale } from './i18n/locale';
import { viewerSettingsStore } from './preferences/viewerSettingsStore';
import { resolveActiveTheme } from './theme/themes';
import { systemPrefersDark } from './theme/variables';
import { useThemeApplication } from './theme/useThemeApplication';
import { LocaleSwitch } from './home/LocaleSwitch';

/** The top of the page: holds the language, the opened archives and the viewer settings, and applies the theme. */
export function DesktopRoot() {
  const [locale, setLocale] = useState<Locale>(initialLocale);
  const [opened] = useState<readonly OpenResult[]>([]);
  const [activeId] = useState<string | null>(null);
  const store = viewerSettingsStore(activeId);

  const active = opened.find((archive) => archive.id === activeId);
  const carried = active?.themes ?? [];
  // The system's appearance is asked afresh at every rendering; no change of it is watched.
  const { skin, theme, paletteId } = resolveActiveTheme({
    savedSkin: store.settings.skin,
    savedPaletteId: store.settings.palette,
    manifestSkin: active?.manifest?.skin ?? null,
    carried,
    prefersDark: systemPrefersDark(),
  });
  useThemeApplication(skin, theme, paletteId);

  useEffect(() => {
    saveLocale(locale);
  }, [locale]);

  const text = (key: Parameters<typeof lookupText>[1]) => lookupText(locale, key);
  return (
    <div className="zelvanto-home">
      <header className="zv-brand">
        <h1 className="zv-wordmark">{text('brand.name')}</h1>
        <LocaleSwitch locale={locale} onChange={setLocale} />
      </header>
      <div className="zv-body">
        <p className="zv-tagline">{text('home.tagline')}</p>
      </div>
    </div>
  );
}
