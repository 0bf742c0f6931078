import type { TextKey } from './texts';

/** A failure told in one of the page's own texts: the screen draws it in the current language. */
export class TextFailure extends Error {
  constructor(readonly key: TextKey) {
    super(key);
  }
}
