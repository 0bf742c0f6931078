import { vi } from 'vitest';

/** Makes every read of local storage throw, as a web view with storage disabled does. */
export function failStorageReads() {
  return vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
    throw new DOMException('storage disabled', 'SecurityError');
  });
}

/** Makes every write of local storage throw, as full storage does. */
export function failStorageWrites() {
  return vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new DOMException('quota exceeded', 'QuotaExceededError');
  });
}

/** Pretends the web view reports these languages for its user. */
export function stubLanguages(...languages: string[]) {
  vi.spyOn(window.navigator, 'languages', 'get').mockReturnValue(languages);
  vi.spyOn(window.navigator, 'language', 'get').mockReturnValue(languages[0] ?? '');
}
