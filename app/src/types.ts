// Records exchanged with the backend and kept in the page's storage.

/** Interface language. */
export type Locale = 'es' | 'en';

export type Appearance = 'light' | 'dark';

export interface Palette {
  readonly id: string;
  readonly label: string;
  readonly appearance: Appearance;
  /** Colour key ("wa-bg", "date-text"…) to a CSS colour value, in the palette's own order. */
  readonly colors: Readonly<Record<string, string>>;
  /** 0 to 1. */
  readonly doodleOpacity: number;
}

export interface Scene {
  readonly html: string;
  readonly css: string;
}

export interface Theme {
  readonly id: string;
  readonly label: string;
  readonly hint: string;
  readonly palettes: readonly Palette[];
  readonly defaultPalette: string;
  /** Metric key ("bubble-in-radius"…) to a number of pixels. */
  readonly metrics: Readonly<Record<string, number>>;
  readonly scene: Scene | null;
}

/** A theme as the backend sends it: `metrics` may be missing or null. */
export interface ThemeRecord extends Omit<Theme, 'metrics'> {
  readonly metrics?: Readonly<Record<string, number>> | null;
}

export interface ThemeOption {
  readonly id: string;
  readonly label: string;
  readonly hint: string;
}

export interface DateRange {
  readonly from: string;
  readonly to: string;
}

/**
 * The archive's manifest.json after `readManifest`: the backend only checks that it is JSON, so
 * every key here has been checked for its type and given a default.
 */
export interface Manifest {
  readonly title: string;
  readonly displayName?: string;
  readonly dateRange?: DateRange;
  readonly skin?: string;
  readonly meSender: string;
  readonly participants: readonly string[];
}

/** Answer of `open_zelvanto` and `open_zelvanto_path`. */
export interface OpenResult<T = Theme> {
  readonly id: string;
  /** Any JSON value: read it through `readManifest`. */
  readonly manifest: unknown;
  readonly chat: unknown;
  readonly media: readonly string[];
  readonly themes: readonly T[];
}

/** What the index keeps of a manifest's `dateRange`: whichever of its two texts it has, each bounded. */
export interface IndexDateRange {
  readonly from?: string;
  readonly to?: string;
}

/** One element of zelvantos/index.json as the page writes it. */
export interface LibraryEntry {
  readonly id: string;
  readonly title: string;
  /** An entry the page makes holds `IndexDateRange`; one read back from disk, whatever it held. */
  readonly dateRange?: unknown;
  readonly file: string;
  readonly addedAt: string;
  /** Keys written by another version or by hand are kept. */
  readonly [key: string]: unknown;
}

/**
 * The index as read back from disk: its elements are taken without any check (a hand-edited
 * file may hold anything) and are written back unchanged.
 */
export type LibraryList = readonly unknown[];

/** Personal settings of one archive; an absent field means no choice was made. */
export interface ViewerSettings {
  readonly skin?: string;
  readonly palette?: string;
  readonly meSender?: string;
  readonly displayName?: string;
  readonly subtitle?: string;
  /** Further keys are carried along untouched. */
  readonly [key: string]: unknown;
}

/** Viewer settings by archive id. */
export type ViewerSettingsCollection = Readonly<Record<string, ViewerSettings>>;

/** A message's attachment as the page reads it (the export tool may write more keys). */
export interface Attachment {
  /** Entry name below media/ in the archive, exactly as in the `media` of `OpenResult`. */
  readonly fileName: string;
  /** "image", "sticker", "audio", "video", "vcard"; anything else shows as a file. */
  readonly kind: string;
  /** True when the export left the file out. */
  readonly omitted: boolean;
}

/**
 * One message as chat.json holds it, with the keys the chat view reads: what `MessageList` and
 * `MessageRow` take.
 */
export interface Message {
  /** Unique in the chat; names the row "m" + id. */
  readonly id: string | number;
  /** YYYY-MM-DDTHH:MM:SS in the export's local time. */
  readonly ts: string;
  /** Null or absent for a message without a sender. */
  readonly sender?: string | null;
  /** "system" draws a centred line; any other value a bubble. */
  readonly kind: string;
  /** The bubble's caption or the system line; may be absent or empty. */
  readonly text?: string;
  readonly attachment?: Attachment | null;
  readonly edited?: boolean;
}

/** One message of chat.json, its keys read into the types the chat view relies on. */
export interface ChatMessage extends Message {
  /** A number or a text in chat.json; kept as its text, which names the row "m" + id. */
  readonly id: string;
  /** YYYY-MM-DDTHH:MM:SS in the export's local time; "" when chat.json held no text. */
  readonly ts: string;
  /** "" when absent or null. */
  readonly sender: string;
  /** "system" draws a centred line; any other value a bubble. */
  readonly kind: string;
  /** The bubble's caption or the system line; "" when absent. */
  readonly text: string;
  readonly attachment: Attachment | null;
  readonly edited: boolean;
}

/** The chat's defaults that the desktop root hands the chat screen. */
export interface ChatConfig {
  readonly title: string;
}
