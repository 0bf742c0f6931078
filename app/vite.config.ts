import { defineConfig } from 'vitest/config';

export default defineConfig({
  // The shell serves the page at the root of its own origin: the script, the
  // stylesheet, the fonts and the tile under /assets/, the icons at the root.
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts and the tile stay files of their own, never data: URLs.
    assetsInlineLimit: 0,
  },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          environment: 'jsdom',
          include: ['src/**/*.test.{ts,tsx}'],
          setupFiles: ['src/test/setup.ts'],
          // A bound against a hang, not a speed check: the suite runs beside
          // the sanitized builds, and a whole import through jsdom then takes
          // several seconds.
          testTimeout: 30_000,
        },
      },
      {
        extends: true,
        test: {
          name: 'browser',
          environment: 'node',
          include: ['tests/browser/**/*.test.{ts,tsx}'],
          testTimeout: 60_000,
          hookTimeout: 60_000,
        },
      },
      {
        extends: true,
        test: {
          name: 'bench',
          environment: 'node',
          include: [],
          benchmark: { include: ['bench/**/*.bench.ts'] },
        },
      },
    ],
  },
});
