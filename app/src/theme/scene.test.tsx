import { render } from '@testing-library/react';
import { describe, expect, test } from 'vitest';
import { carriedTheme, palette } from '../test/themes';
import { builtinThemes } from './builtinThemes';
import { sceneDocument } from './scene';
import { ThemeScene } from './ThemeScene';

const scene = { html: '<div class="sky"></div>', css: '.sky{background:var(--wa-bg)}' };
const garden = carriedTheme(
  'garden',
  [palette('dawn', 'light', { 'wa-bg': '#fafafa', text: '#111111' }, 0.25), palette('dusk', 'dark', { 'wa-bg': '#000000' }, 0)],
  { metrics: { 'bubble-blur': 2, 'bubble-in-radius': 12 }, scene },
);

describe('sceneDocument', () => {
  test('the exact document: policy, the palette on :root, the scene css and html unchanged', () => {
    expect(sceneDocument(garden, 'dawn')).toBe(
      '<!doctype html><meta charset="utf-8">' +
        `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:">` +
        '<style>:root{--wa-bg:#fafafa;--text:#111111;--doodle-opacity:0.25;--bubble-blur:2px;--bubble-in-radius:12px;}</style>' +
        '<style>.sky{background:var(--wa-bg)}</style>' +
        '<body><div class="sky"></div></body>',
    );
  });

  test('a palette id the theme lacks gives an empty :root rule', () => {
    expect(sceneDocument(garden, 'claro')).toContain('<style>:root{}</style>');
  });

  test('no scene, no document', () => {
    expect(sceneDocument(builtinThemes[0], 'claro')).toBeUndefined();
    expect(sceneDocument(undefined, 'claro')).toBeUndefined();
  });
});

describe('ThemeScene', () => {
  test('a frame with every sandbox restriction, hidden from assistive technology and focus', () => {
    const { container, rerender } = render(<ThemeScene theme={garden} paletteId="dawn" />);
    const frame = container.querySelector('iframe')!;
    expect(container.children).toHaveLength(1);
    expect(frame.className).toBe('theme-scene');
    expect(frame.getAttribute('sandbox')).toBe('');
    expect(frame.getAttribute('referrerpolicy')).toBe('no-referrer');
    expect(frame.getAttribute('aria-hidden')).toBe('true');
    expect(frame.tabIndex).toBe(-1);
    expect(frame.getAttribute('srcdoc')).toBe(sceneDocument(garden, 'dawn'));

    rerender(<ThemeScene theme={garden} paletteId="dusk" />);
    expect(container.querySelector('iframe')).toBe(frame);
    expect(frame.getAttribute('srcdoc')).toContain(':root{--wa-bg:#000000;--doodle-opacity:0;');
  });

  test('renders nothing for a theme without a scene', () => {
    const { container } = render(<ThemeScene theme={builtinThemes[1]} paletteId="crema" />);
    expect(container.childNodes).toHaveLength(0);
  });
});
