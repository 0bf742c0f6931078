// The chat screen's three layers that open from its header. The screen holds each layer's open
// flag and hands it what it needs; until the search bar, the date navigator and the settings
// sheet take these places, an open layer draws nothing.
import type { ChatMessage, Locale, Palette, ThemeOption, ViewerSettings } from '../types';
import type { ViewerSettingsUpdate } from '../preferences/viewerSettings';

export interface SearchLayerProps {
  messages: readonly ChatMessage[];
  locale: Locale;
  onClose: () => void;
}

export function SearchLayer(_props: SearchLayerProps) {
  return null;
}

export interface DateLayerProps {
  messages: readonly ChatMessage[];
  locale: Locale;
  onClose: () => void;
}

export function DateLayer(_props: DateLayerProps) {
  return null;
}

export interface SettingsLayerProps {
  settings: ViewerSettings;
  defaultName: string;
  defaultSubtitle: string;
  locale: Locale;
  skin: string;
  themeOptions: readonly ThemeOption[];
  paletteOptions: readonly Palette[];
  activePaletteId: string | undefined;
  participants: readonly string[];
  activeMeSender: string;
  onChange: (partial: ViewerSettingsUpdate) => void;
  onClose: () => void;
}

export function SettingsLayer(_props: SettingsLayerProps) {
  return null;
}
