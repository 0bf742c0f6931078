import { schemeBase } from '../shell/scheme';

/** The media of one opened archive, addressed through the shell's `zelvanto` scheme. */
export class DesktopMedia {
  readonly id: string;
  readonly files: ReadonlySet<string>;
  readonly #base: string;

  constructor(id: string, names: readonly string[]) {
    this.id = id;
    this.files = new Set(Array.isArray(names) ? names : []);
    this.#base = `${schemeBase('zelvanto')}${id}/`;
  }

  /**
   * The address of entry `name`, or null when the archive has no entry of exactly that name. The
   * name is one URI component ("/" becomes %2F); the handler splits at the "/" after the id.
   */
  url(name: unknown): string | null {
    if (typeof name !== 'string' || !this.files.has(name)) return null;
    try {
      return this.#base + encodeURIComponent(name);
    } catch {
      // A lone surrogate has no UTF-8 form, so no request could name the entry.
      return null;
    }
  }
}
