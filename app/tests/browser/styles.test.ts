// The built stylesheet in a real browser, on elements that bear the screens' class names.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { themeProperties } from '../../src/theme/variables';
import { builtinThemes } from '../../src/theme/builtinThemes';
import { launchChromium, type Chromium } from './chromium';

const appDir = fileURLToPath(new URL('../..', import.meta.url));
const longWord = 'a'.repeat(400);

const fixture = (stylesheet: string) => `<!doctype html>
<html lang="es"><head><meta charset="UTF-8"><link rel="stylesheet" href="${stylesheet}"></head>
<body><div id="app">
  <div class="chat">
    <header class="chat-header"><button class="hbtn back">←</button><div class="avatar">A</div>
      <div class="chat-title"><div class="name">Ana</div></div></header>
    <main class="chat-body"><div class="messages">
      <div class="date-sep" id="day-2024-03-05"><span>5 de marzo de 2024</span></div>
      <div class="row in" id="m1"><div class="bubble in" id="in"><div class="text">hola</div>
        <div class="meta"><span class="time">10:00</span></div></div></div>
      <div class="row out" id="m2"><div class="bubble out" id="out">
        <a class="file-chip" id="chip" href="#">notas.pdf</a>
        <div class="text"><span>${longWord}</span> <a href="https://example.org/${longWord}">https://example.org/${longWord}</a></div>
        <div class="meta"><span class="time">10:01</span></div></div></div>
      <div class="row in" id="m3"><div class="bubble in"><div class="text" id="plain">uno dos</div>
        <div class="text keep-spaces" id="kept">uno\ndos   tres</div></div></div>
      <div class="row in" id="m5"><div class="bubble in" id="missing-bubble">
        <div class="media-missing">📎 Archivo no encontrado: ${longWord}.jpg</div>
        <div class="meta"><span class="time">10:02</span></div></div></div>
      <div class="system" id="m4"><span id="chip-line">Luis cambió el asunto a ${longWord}</span></div>
    </div></main>
  </div>
  <div class="zelvanto-home">
    <header class="zv-brand"><h1 class="zv-wordmark"><span id="display">Biblioteca ZelvantoChat</span></h1></header>
    <div class="zv-body"><p class="zv-tagline"><span id="body-text">Tus conversaciones guardadas</span></p></div>
  </div>
</div></body></html>`;

let outDir = '';
let server: Server;
let origin = '';
let browser: Chromium;
let page: Page;

const types: Record<string, string> = {
  '.css': 'text/css',
  '.js': 'text/javascript',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
};

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'zelvanto-page-'));
  await build({ root: appDir, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  const stylesheet = /<link rel="stylesheet"[^>]* href="([^"]+)"/.exec(readFileSync(join(outDir, 'index.html'), 'utf8'))![1]!;
  const html = fixture(stylesheet);

  server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://localhost').pathname;
    try {
      const body = path === '/' ? html : readFileSync(join(outDir, normalize(path)));
      response.setHeader('Content-Type', types[extname(path)] ?? 'text/html; charset=utf-8');
      response.end(body);
    } catch {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  browser = await launchChromium({ viewport: { width: 1000, height: 700 } });
});

afterAll(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

async function freshPage(width = 1000) {
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.setViewportSize({ width, height: 700 });
  await page.goto(`${origin}/`, { waitUntil: 'load' });
}

/**
 * Sets the given custom properties inline on the document element, and marks it for a blur that is
 * not zero, as the theme code does.
 */
async function applyInline(properties: Record<string, string>) {
  await page.evaluate((entries) => {
    for (const [name, value] of entries) {
      document.documentElement.style.setProperty(name, value);
      if (name === '--bubble-blur') document.documentElement.toggleAttribute('data-bubble-blur', parseFloat(value) !== 0);
    }
  }, Object.entries(properties));
}

/** Takes every theme property and the blur's mark off the document element. */
async function removeTheme() {
  await page.evaluate((names) => {
    names.forEach((name) => document.documentElement.style.removeProperty(name));
    document.documentElement.removeAttribute('data-bubble-blur');
  }, [...themeProperties]);
}

async function computed(selector: string, properties: string[], pseudo?: string) {
  return page.evaluate(
    ([selector, properties, pseudo]) => {
      const style = getComputedStyle(document.querySelector(selector as string)!, pseudo as string | undefined);
      return Object.fromEntries((properties as string[]).map((name) => [name, style.getPropertyValue(name)]));
    },
    [selector, properties, pseudo] as const,
  );
}

async function box(selector: string) {
  return page.locator(selector).evaluate((element) => {
    const { left, width } = element.getBoundingClientRect();
    return { left, width, overflows: element.scrollWidth > element.clientWidth + 1 };
  });
}

describe('message column', () => {
  beforeAll(() => freshPage());

  test('a long word and a long link wrap inside a bubble of at most 78% of its row', async () => {
    const row = await box('#m2');
    const bubble = await box('#out');
    expect(bubble.width).toBeLessThanOrEqual(row.width * 0.78 + 0.5);
    expect(bubble.width).toBeGreaterThan(row.width * 0.7);
    expect(bubble.overflows).toBe(false);
    // The outgoing bubble sits at the right end of its row, the incoming one at the left.
    expect(bubble.left + bubble.width).toBeCloseTo(row.left + row.width, 0);
    expect((await box('#in')).left).toBeCloseTo(row.left, 0);
  });

  test('a long word wraps inside a system line\'s chip of at most 85% of its line, and a long missing name inside its bubble', async () => {
    const line = await box('#m4');
    const chip = await box('#chip-line');
    expect(chip.width).toBeLessThanOrEqual(line.width * 0.85 + 0.5);
    expect(chip.overflows).toBe(false);
    const bubble = await box('#missing-bubble');
    expect(bubble.width).toBeLessThanOrEqual((await box('#m5')).width * 0.78 + 0.5);
    expect(bubble.overflows).toBe(false);
  });

  test('only a text marked to keep its white space keeps line breaks and runs of spaces', async () => {
    const lines = (selector: string) =>
      page.locator(selector).evaluate((element) => Math.round(element.getBoundingClientRect().height / 19.575));
    expect(await computed('#plain', ['white-space-collapse'])).toEqual({ 'white-space-collapse': 'collapse' });
    expect(await lines('#plain')).toBe(1);
    expect(await lines('#kept')).toBe(2);
    expect(await page.locator('#kept').evaluate((element) => element.getClientRects()[0]!.width)).toBeGreaterThan(
      await page.locator('#plain').evaluate((element) => element.scrollWidth),
    );
  });

  // The colour of the page's pixel at (x, y).
  async function pixel(x: number, y: number) {
    const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
    return page.evaluate(async (png) => {
      const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
      const context = new OffscreenCanvas(1, 1).getContext('2d')!;
      context.drawImage(image, 0, 0);
      return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
    }, png.toString('base64'));
  }

  // The colour of the ring's middle pixel left of the bubble, the animation held at `time` ms.
  async function ringAt(time: number) {
    await page.evaluate((time) => {
      document.getElementById('m1')!.classList.add('flash');
      const ring = document.getAnimations().find((animation) => (animation as CSSAnimation).animationName === 'flashhit')!;
      ring.pause();
      ring.currentTime = time;
    }, time);
    const bubble = (await page.locator('#in').boundingBox())!;
    const ring = await pixel(bubble.x - 2, bubble.y + bubble.height / 2);
    await page.evaluate(() => document.getElementById('m1')!.classList.remove('flash'));
    return ring;
  }

  // The active palette dot's ring is the palette's wa-green, as dark as the dot under dark palettes:
  // beside it on the white sheet, an outer mark must show under every built-in palette.
  test('the active palette dot shows under every built-in palette', async () => {
    const palettes = builtinThemes.flatMap((theme) => theme.palettes);
    const darkest = await page.evaluate((palettes) => {
      // White as the settings sheet, in sight whatever the page below holds.
      const sheet = document.body.appendChild(document.createElement('div'));
      sheet.id = 'dots';
      sheet.style.cssText = 'position: fixed; inset: 0; z-index: 100; background: #fff; padding: 20px';
      for (const [index, palette] of palettes.entries()) {
        for (const active of [true, false]) {
          const dot = sheet.appendChild(document.createElement('button'));
          dot.className = active ? 'palette-dot active' : 'palette-dot';
          dot.id = `dot-${index}-${active}`;
          dot.style.margin = '6px';
          dot.style.setProperty('--wa-green', palette.colors['wa-green'] ?? '#075e54');
          dot.style.background = `linear-gradient(135deg, ${palette.colors['wa-bg']} 50%, ${palette.colors['wa-out']} 50%)`;
        }
      }
      return palettes.length;
    }, palettes);
    for (let index = 0; index < darkest; index += 1) {
      const beside = async (active: boolean) => {
        const dot = (await page.locator(`#dot-${index}-${active}`).boundingBox())!;
        return pixel(dot.x - 3, dot.y + dot.height / 2);
      };
      const [marked, plain] = [await beside(true), await beside(false)];
      expect(plain).toEqual([255, 255, 255]);
      expect(Math.max(...marked), palettes[index]!.id).toBeLessThan(80);
    }
    await page.evaluate(() => document.getElementById('dots')!.remove());
  });

  test('the flash ring: #25d366 at alpha .7 a quarter into its 1.3 s, none at its start, the bubble’s shadow gone', async () => {
    await applyInline({ '--doodle-opacity': '0' });
    // #25d366b3 over the chat's background #ece5dd.
    const quarter = await ringAt(325);
    [96, 216, 138].forEach((channel, index) => expect(Math.abs(quarter[index]! - channel)).toBeLessThanOrEqual(6));
    expect(await ringAt(0)).toEqual([236, 229, 221]);
    await page.evaluate(() => document.getElementById('m1')!.classList.add('flash'));
    expect(await computed('#in', ['box-shadow'])).toEqual({ 'box-shadow': 'none' });
    await page.evaluate(() => document.getElementById('m1')!.classList.remove('flash'));
  });

  // The theme code marks the document element when the theme's blur is not zero.
  test.each([
    ['no metrics: square top-left corner, no border, no blur', {}, false, '0px', '0px', 'none'],
    ['a blur the document element is not marked for is no filter at all', { '--bubble-blur': '4px' }, false, '0px', '0px', 'none'],
    [
      'the theme metrics',
      { '--bubble-in-radius': '18px', '--bubble-border-width': '2px', '--bubble-blur': '4px' },
      true,
      '18px',
      '2px',
      'blur(4px)',
    ],
  ])('%s', async (_, metrics, marked, inRadius, borderWidth, blur) => {
    await removeTheme();
    await applyInline(metrics);
    await page.evaluate((marked) => document.documentElement.toggleAttribute('data-bubble-blur', marked), marked);
    expect(await computed('#in', ['border-top-left-radius', 'border-top-right-radius', 'border-top-width'])).toEqual({
      'border-top-left-radius': inRadius,
      'border-top-right-radius': '8px',
      'border-top-width': borderWidth,
    });
    // Under every theme the outgoing bubble's top-right corner stays square.
    expect(await computed('#out', ['border-top-left-radius', 'border-top-right-radius', 'backdrop-filter'])).toEqual({
      'border-top-left-radius': '8px',
      'border-top-right-radius': '0px',
      'backdrop-filter': blur,
    });
  });
});

describe('theme properties', () => {
  beforeAll(() => freshPage());

  // What a dark palette sets, every one of the properties the theme code writes.
  const darkPalette = {
    '--wa-green': '#00a884',
    '--wa-green-dark': '#00735c',
    '--wa-bg': '#0b141a',
    '--wa-in': '#202c33',
    '--wa-out': '#005c4b',
    '--wa-meta': '#8696a0',
    '--wa-link': '#53bdeb',
    '--wa-system-bg': '#182229',
    '--text': '#e9edef',
    '--date-bg': '#182229',
    '--date-text': '#8696a0',
    '--header-bg': '#202c33',
    '--doodle-color': '#ffffff',
    '--bubble-border': '#ff0000',
    '--chip-bg': '#333333',
    '--bubble-border-width': '1px',
    '--bubble-blur': '3px',
    '--bubble-in-radius': '12px',
    '--doodle-opacity': '0.08',
  };

  const classicLook = {
    '#in': { 'background-color': 'rgb(255, 255, 255)', color: 'rgb(17, 27, 33)', 'border-top-color': 'rgba(0, 0, 0, 0)' },
    '#out': { 'background-color': 'rgb(220, 248, 198)', 'border-top-width': '0px', 'backdrop-filter': 'none' },
    '#chip': { 'background-color': 'rgba(0, 0, 0, 0.05)' },
    '.chat': { 'background-color': 'rgb(236, 229, 221)' },
    '.chat-header': { 'background-color': 'rgb(7, 94, 84)' },
    '.date-sep span': { 'background-color': 'rgb(255, 255, 255)', color: 'rgb(84, 101, 111)' },
    '.time': { color: 'rgb(102, 119, 129)' },
    '.text a': { color: 'rgb(2, 126, 181)' },
  };

  async function expectLook(look: Record<string, Record<string, string>>, doodleOpacity: string) {
    for (const [selector, expected] of Object.entries(look)) {
      expect({ selector, ...(await computed(selector, Object.keys(expected))) }).toEqual({ selector, ...expected });
    }
    expect(await computed('.chat', ['opacity', 'background-color'], '::before')).toEqual({
      opacity: doodleOpacity,
      'background-color': doodleOpacity === '0.045' ? 'rgb(0, 0, 0)' : 'rgb(255, 255, 255)',
    });
  }

  test('before any palette and after every theme property is removed, the chat has the classic light look', async () => {
    await expectLook(classicLook, '0.045');
    // The palette list must be the theme code's: a property it writes and the stylesheet misses would stay here.
    expect(Object.keys(darkPalette).sort()).toEqual([...themeProperties].sort());
    await applyInline(darkPalette);
    await expectLook(
      {
        '#in': { 'background-color': 'rgb(32, 44, 51)', color: 'rgb(233, 237, 239)', 'border-top-color': 'rgb(255, 0, 0)' },
        '#out': { 'background-color': 'rgb(0, 92, 75)', 'border-top-width': '1px', 'backdrop-filter': 'blur(3px)' },
        '#chip': { 'background-color': 'rgb(51, 51, 51)' },
        '.chat-header': { 'background-color': 'rgb(32, 44, 51)' },
      },
      '0.08',
    );
    await removeTheme();
    await expectLook(classicLook, '0.045');
  });

  test('the header follows the current --wa-green unless the palette sets its own header colour', async () => {
    await applyInline({ '--wa-green': '#123456' });
    expect(await computed('.chat-header', ['background-color'])).toEqual({ 'background-color': 'rgb(18, 52, 86)' });
    await applyInline({ '--header-bg': '#654321' });
    expect(await computed('.chat-header', ['background-color'])).toEqual({ 'background-color': 'rgb(101, 67, 33)' });
  });

  // The theme code marks the document element when the header's fill is see-through.
  test.each([
    [false, 'none'],
    [true, 'blur(6px)'],
  ])('with the header marked for a blur (%s) the header blurs what lies behind it by %s', async (marked, filter) => {
    await removeTheme();
    await applyInline({ '--header-bg': '#2c5d7ce6' });
    await page.evaluate((marked) => document.documentElement.toggleAttribute('data-header-blur', marked), marked);
    expect(await computed('.chat-header', ['backdrop-filter'])).toEqual({ 'backdrop-filter': filter });
    await page.evaluate(() => document.documentElement.removeAttribute('data-header-blur'));
  });
});

describe('chat column and layers', () => {
  test.each([
    [1000, 720, 140],
    [500, 500, 0],
  ])('a %dpx window shows a column %dpx wide from x = %d', async (windowWidth, width, left) => {
    await freshPage(windowWidth);
    const column = await box('.chat');
    expect(column.width).toBe(width);
    expect(column.left).toBe(left);
    // The message area keeps 6% of the column's width at each side.
    const padding = await computed('.chat-body', ['padding-left', 'padding-right']);
    expect(parseFloat(padding['padding-left'] ?? '')).toBeCloseTo(width * 0.06, 1);
    expect(parseFloat(padding['padding-right'] ?? '')).toBeCloseTo(width * 0.06, 1);
  });

  test('a sheet covers the lightbox', async () => {
    await freshPage();
    await page.evaluate(() => {
      document.getElementById('app')!.insertAdjacentHTML(
        'beforeend',
        // Lightbox after the sheet in the document, so only the levels can put the sheet on top.
        '<div class="sheet-overlay"><div class="sheet"><h2>Ajustes</h2></div></div>' +
          '<div class="lightbox"><img alt=""><button class="lightbox-close">✕</button></div>',
      );
    });
    const hit = (x: number, y: number) =>
      page.evaluate((point) => document.elementFromPoint(point.x, point.y)?.className, { x, y });
    expect(await hit(500, 100)).toBe('sheet-overlay');
    expect(await hit(500, 690)).toBe('sheet');
    expect(await computed('.lightbox', ['z-index'])).toEqual({ 'z-index': '50' });
    expect(await computed('.sheet-overlay', ['z-index'])).toEqual({ 'z-index': '60' });
  });
});

describe('doodle layer', () => {
  // Counts the pixels of the column's top band (below the header, no bubble there) that differ from its background.
  async function patterned(): Promise<number> {
    const header = await page.locator('.chat-header').boundingBox();
    const column = await page.locator('.chat').boundingBox();
    const clip = { x: column!.x, y: header!.y + header!.height, width: column!.width, height: 8 };
    const png = (await page.screenshot({ clip })).toString('base64');
    return page.evaluate(async (png) => {
      const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d')!;
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      let differing = 0;
      for (let i = 0; i < data.length; i += 4) differing += Number(data[i] !== 236 || data[i + 1] !== 229 || data[i + 2] !== 221);
      return differing / (data.length / 4);
    }, png);
  }

  test.each([
    ['0', 'no doodles at all', (share: number) => expect(share).toBe(0)],
    // The tile masks the fill: doodles and dots, never the whole band.
    [
      '0.5',
      'the tile’s drawings and nowhere else',
      (share: number) => {
        expect(share).toBeGreaterThan(0.03);
        expect(share).toBeLessThan(0.6);
      },
    ],
  ])('doodle opacity %s shows %s', async (opacity, _, check) => {
    await freshPage();
    await page.locator('.chat-body').evaluate((body) => (body.style.padding = '0'));
    await page.locator('.messages').evaluate((messages) => messages.remove());
    await applyInline({ '--doodle-opacity': opacity, '--doodle-color': '#ff0000' });
    await page.evaluate(() => new Promise(requestAnimationFrame));
    check(await patterned());
  });
});

describe('web fonts', () => {
  test('both faces load from the built assets and set the home text apart from its fallback', async () => {
    await freshPage();
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      const measure = (id: string, family: string) => {
        const element = document.getElementById(id)!;
        const web = element.getBoundingClientRect().width;
        element.style.fontFamily = family;
        const fallback = element.getBoundingClientRect().width;
        element.style.fontFamily = '';
        return web !== fallback;
      };
      const loaded: string[] = [];
      document.fonts.forEach((face) => loaded.push(`${face.family} ${face.weight} ${face.status}`));
      return {
        loaded: loaded.sort(),
        display: measure('display', "'Iowan Old Style', Georgia, serif"),
        body: measure('body-text', "system-ui, -apple-system, 'Segoe UI', sans-serif"),
      };
    });
    expect(fonts).toEqual({ loaded: ['Fraunces 600 loaded', 'Nunito Sans 400 700 loaded'], display: true, body: true });
  });
});
