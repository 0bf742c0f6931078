import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  window.localStorage.clear();
  delete window.__zelvanto;
  document.documentElement.removeAttribute('style');
  document.documentElement.removeAttribute('data-skin');
  document.documentElement.removeAttribute('data-bubble-blur');
});
