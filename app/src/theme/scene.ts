import type { Theme } from '../types';
import { themeVariables } from './variables';

// Scripts are already stopped by the frame's empty sandbox; this policy also keeps the scene
// from fetching anything but inline styles and data: images and fonts.
const scenePolicy =
  `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:">`;

/** The scene frame's document, or undefined when the theme has no scene. The scene texts go in unescaped. */
export function sceneDocument(theme: Theme | undefined | null, paletteId: string | undefined | null): string | undefined {
  if (!theme?.scene) return undefined;
  let rootRule = '';
  for (const [name, value] of themeVariables(theme, paletteId).set) rootRule += `${name}:${value};`;
  return (
    '<!doctype html><meta charset="utf-8">' +
    scenePolicy +
    `<style>:root{${rootRule}}</style>` +
    `<style>${theme.scene.css}</style>` +
    `<body>${theme.scene.html}</body>`
  );
}
