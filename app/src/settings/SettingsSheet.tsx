import { useState } from 'react';
import type { Locale, Palette, ThemeOption, ViewerSettings } from '../types';
import { lookupText } from '../i18n/texts';
import type { ViewerSettingsUpdate } from '../preferences/viewerSettings';
import { SheetOverlay } from '../ui/SheetOverlay';
import { hintKey, orderPalettes, paletteDotBackground, swatchClass } from './options';
import { isNonEmptyText } from '../values';

/** The doodle tile is the project's own artwork; the credit names it and its licence. */
export const doodleCredit = 'Doodles de ZelvantoChat (CC BY-SA 4.0)';

export interface SettingsSheetProps {
  settings: ViewerSettings;
  /** Shown in the name field while no display name is stored. */
  defaultName: string;
  defaultSubtitle: string;
  locale: Locale;
  skin: string;
  themeOptions: readonly ThemeOption[];
  paletteOptions: readonly Palette[];
  activePaletteId: string | undefined;
  participants: readonly string[];
  activeMeSender: string;
  /** Answers false when the change could not be stored for later runs. */
  onChange: (partial: ViewerSettingsUpdate) => boolean | void;
  onClose: () => void;
}

/** A trimmed field, or no value when nothing but blanks is left. */
function fieldValue(text: string): string | undefined {
  const trimmed = text.trim();
  return trimmed === '' ? undefined : trimmed;
}

function activeClass(base: string, active: boolean): string {
  return active ? `${base} active` : base;
}

/**
 * The personal settings of the active archive. Theme, palette and participant are stored the moment
 * they are pressed; the name and the subtitle only with Save. Every opening starts from the stored record.
 */
export function SettingsSheet({
  settings,
  defaultName,
  defaultSubtitle,
  locale,
  skin,
  themeOptions,
  paletteOptions,
  activePaletteId,
  participants,
  activeMeSender,
  onChange,
  onClose,
}: SettingsSheetProps) {
  const text = (key: Parameters<typeof lookupText>[1]) => lookupText(locale, key);
  const [name, setName] = useState(() => (isNonEmptyText(settings?.displayName) ? settings.displayName : defaultName));
  const [subtitle, setSubtitle] = useState(() => (isNonEmptyText(settings?.subtitle) ? settings.subtitle : defaultSubtitle));

  // A change the web view refused to store holds for this run: the sheet says so rather than close as if saved.
  const [notStored, setNotStored] = useState(false);
  const change = (partial: ViewerSettingsUpdate) => {
    const stored = onChange(partial) !== false;
    setNotStored(!stored);
    return stored;
  };

  const save = () => {
    if (change({ displayName: fieldValue(name), subtitle: fieldValue(subtitle) })) onClose();
  };

  // Positions as keys: a carried theme may repeat a built-in id, and a manifest may repeat a name.
  return (
    <SheetOverlay onClose={onClose}>
      <h2>{text('chat.settings')}</h2>
      <label className="field">
        <span>{text('settings.name')}</span>
        <input type="text" value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <label className="field">
        <span>{text('settings.subtitle')}</span>
        <input type="text" value={subtitle} onChange={(event) => setSubtitle(event.target.value)} />
      </label>
      <div className="field">
        <span>{text('settings.appearance')}</span>
        <div className="skin-options">
          {themeOptions.map((option, index) => {
            const hint = hintKey(option.id);
            return (
              <button
                key={index}
                type="button"
                className={activeClass('skin-option', option.id === skin)}
                onClick={() => change({ skin: option.id })}
              >
                <span className={`skin-swatch ${swatchClass(option.id)}`} />
                <span className="skin-label">{option.label}</span>
                <span className="skin-hint">{hint ? text(hint) : option.hint}</span>
                {option.id === 'classic' && (
                  <span className="skin-credit">
                    {text('settings.classic_credit')} {doodleCredit}
                  </span>
                )}
              </button>
            );
          })}
        </div>
      </div>
      {paletteOptions.length > 1 && (
        <div className="field">
          <span>{text('settings.outfit')}</span>
          <div className="palette-options">
            {orderPalettes(paletteOptions).map((palette, index) => (
              <button
                key={index}
                type="button"
                className={activeClass('palette-dot', palette.id === activePaletteId)}
                title={palette.label}
                aria-label={palette.label}
                style={{ background: paletteDotBackground(palette) }}
                onClick={() => change({ palette: palette.id })}
              />
            ))}
          </div>
        </div>
      )}
      {participants.length > 1 && (
        <div className="field">
          <span>{text('settings.who_are_you')}</span>
          <div className="skin-options">
            {participants.map((participant, index) => (
              <button
                key={index}
                type="button"
                className={activeClass('skin-option', participant === activeMeSender)}
                onClick={() => change({ meSender: participant })}
              >
                <span className="skin-label">{participant}</span>
              </button>
            ))}
          </div>
        </div>
      )}
      {notStored && (
        <p className="sheet-error" role="alert">
          {text('settings.not_stored')}
        </p>
      )}
      <div className="sheet-actions">
        <button type="button" className="btn-secondary" onClick={onClose}>
          {text('settings.cancel')}
        </button>
        <button type="button" className="btn-primary" onClick={save}>
          {text('settings.save')}
        </button>
      </div>
    </SheetOverlay>
  );
}
