// The chat screen with the real stylesheet under long names, small windows and hostile links.
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Theme } from '../../src/types';
import { launchChromium, type Chromium } from './chromium';
import type { ChatFixture } from './pages/screens';
import { servePage, type PageServer } from './pageServer';

let server: PageServer;
let browser: Chromium;
let page: Page;

beforeAll(async () => {
  server = await servePage('screens.tsx', readFileSync(new URL('../../src/styles.css', import.meta.url), 'utf8'));
  browser = await launchChromium();
  page = await browser.context.newPage();
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function showChat(fixture: ChatFixture, size: { width: number; height: number }) {
  await page.setViewportSize(size);
  await page.evaluate((chat) => (window as unknown as { showChat: (chat: ChatFixture) => void }).showChat(chat), fixture);
  await page.waitForSelector('.chat-header');
}

type Box = { top: number; bottom: number; left: number; right: number; height: number };
const rect = (selector: string): Promise<Box> =>
  page.locator(selector).first().evaluate((element) => {
    const { top, bottom, left, right, height } = element.getBoundingClientRect();
    return { top, bottom, left, right, height };
  });

const words = 'una conversación larga con nombre de muchas palabras corrientes '.repeat(70).slice(0, 4200);
const flags = '🇪🇸'.repeat(1000);

describe('the chat header under a long name', () => {
  test.each([
    { name: 'a title of 4,200 characters of words', title: words, subtitle: undefined },
    { name: 'a title of 1,000 flags', title: flags, subtitle: undefined },
    { name: 'a long title and a long subtitle', title: words, subtitle: words },
  ])('$name: one line, cut with an ellipsis, every button in the window', async ({ title, subtitle }) => {
    const size = { width: 600, height: 600 };
    await showChat({ title: 'Luis', ...(subtitle !== undefined && { subtitle: 'en línea' }) }, size);
    const usual = await rect('.chat-header');
    await showChat({ title, ...(subtitle !== undefined && { subtitle }) }, size);

    const header = await rect('.chat-header');
    expect(header.height).toBeCloseTo(usual.height, 0);
    expect((await rect('.chat-body')).top).toBeCloseTo(header.bottom, 0);
    const buttons = await page.locator('.chat-header .hbtn').evaluateAll((elements) =>
      elements.map((element) => {
        const { left, right, top, bottom } = element.getBoundingClientRect();
        return { left, right, top, bottom };
      }),
    );
    expect(buttons).toHaveLength(4);
    for (const button of buttons) {
      expect(button.left).toBeGreaterThanOrEqual(0);
      expect(button.right).toBeLessThanOrEqual(size.width);
      expect(button.bottom).toBeLessThanOrEqual(header.bottom);
    }
    for (const part of subtitle === undefined ? ['.name'] : ['.name', '.subtitle']) {
      const cut = await page.locator(`.chat-title ${part}`).evaluate((element) => ({
        clipped: element.scrollWidth > element.clientWidth,
        ellipsis: getComputedStyle(element).textOverflow,
        right: element.getBoundingClientRect().right,
      }));
      expect(cut).toMatchObject({ clipped: true, ellipsis: 'ellipsis' });
      expect(cut.right).toBeLessThanOrEqual(buttons[1]!.left);
    }
  });
});

// Two carried themes whose hints take two lines, and three participants: the tallest sheet.
const hint = 'Un faro al atardecer sobre la costa, con gaviotas y un mar que se oscurece poco a poco';
const theme = (id: string): Theme => ({
  id,
  label: `Tema ${id}`,
  hint,
  palettes: [
    { id: 'dia', label: 'Día', appearance: 'light', colors: { 'wa-bg': '#f4efe6', 'wa-out': '#d9e8f5' }, doodleOpacity: 0 },
    { id: 'noche', label: 'Noche', appearance: 'dark', colors: { 'wa-bg': '#1b2433', 'wa-out': '#33507a' }, doodleOpacity: 0 },
  ],
  defaultPalette: 'dia',
  metrics: {},
  scene: null,
});
const tallSheet: ChatFixture = { title: 'Viaje a Chiloé', participants: ['Ana', 'Luis', 'Marta'], carriedThemes: [theme('faro'), theme('bosque')] };

async function openSheet(size: { width: number; height: number }) {
  await showChat(tallSheet, size);
  await page.click('.chat-header .hbtn[aria-label="Personalizar"]');
  await page.waitForSelector('.sheet');
}

/** Whether the element is what a click at its middle reaches: inside the window and covered by nothing. */
const reachable = (selector: string) =>
  page.locator(selector).first().evaluate((element) => {
    const { left, right, top, bottom } = element.getBoundingClientRect();
    const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
    return top >= 0 && bottom <= window.innerHeight && hit !== null && element.contains(hit);
  });

describe('the settings sheet in a small window', () => {
  test.each([
    { width: 800, height: 600 },
    { width: 640, height: 480 },
    { width: 480, height: 320 },
  ])('at $width × $height it fits the window, scrolls inside, and its actions stay reachable', async (size) => {
    await openSheet(size);
    const sheet = await rect('.sheet');
    expect(sheet.top).toBeGreaterThanOrEqual(0);
    expect(sheet.bottom).toBeCloseTo(size.height, 0);
    // At its top: the heading and the name field show, and Save is there to press.
    expect(await reachable('.sheet h2')).toBe(true);
    expect(await reachable('.sheet label.field input')).toBe(true);
    expect(await reachable('.sheet .btn-primary')).toBe(true);
    // At its end: the last participant.
    await page.locator('.sheet').evaluate((element) => element.scrollTo(0, element.scrollHeight));
    expect(await reachable('.sheet .field:nth-last-child(2) .skin-option:last-child')).toBe(true);
    expect(await reachable('.sheet .btn-secondary')).toBe(true);
  });

  test('where it fits, the actions sit 20 px above the bottom as ever', async () => {
    await showChat({ title: 'Luis', participants: ['Ana'] }, { width: 800, height: 900 });
    await page.click('.chat-header .hbtn[aria-label="Personalizar"]');
    const sheet = await rect('.sheet');
    expect(sheet.top).toBeGreaterThan(100);
    expect(await page.locator('.sheet').evaluate((element) => element.scrollHeight === element.clientHeight)).toBe(true);
    expect(sheet.bottom - (await rect('.sheet .btn-primary')).bottom).toBeCloseTo(20, 0);
  });

  test('a drag from the dimmed area into the name field keeps the sheet and what was typed', async () => {
    await openSheet({ width: 640, height: 480 });
    const input = page.locator('.sheet label.field input').first();
    await input.fill('Nuestro viaje');
    const field = await rect('.sheet label.field input');
    await page.mouse.move(320, 4);
    await page.mouse.down();
    await page.mouse.move(field.left + 20, (field.top + field.bottom) / 2, { steps: 5 });
    await page.mouse.up();
    expect(await page.locator('.sheet').count()).toBe(1);
    expect(await input.inputValue()).toBe('Nuestro viaje');
    await page.mouse.click(320, 4);
    expect(await page.locator('.sheet').count()).toBe(0);
  });
});

/** Left edges of every character drawn inside the first link, in the order they are written. */
const characterLefts = () =>
  page.locator('.text a').first().evaluate((link) => {
    const lefts: number[] = [];
    const walker = document.createTreeWalker(link, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let index = 0; index < node.textContent!.length; index += 1) {
        const range = document.createRange();
        range.setStart(node, index);
        range.setEnd(node, index + 1);
        lefts.push(range.getBoundingClientRect().left);
      }
    }
    return lefts;
  });

describe('a link with bidirectional controls', () => {
  const spoof = 'https://evil.example/\u202emoc.oknab-im//:sptth';
  test.each([
    { name: 'an override inside the link', text: `mira ${spoof} ya`, href: spoof, shown: 'https://evil.example/U+202Emoc.oknab-im//:sptth' },
    { name: 'an override before it in the text', text: '\u202eojo https://bank.example/login', href: 'https://bank.example/login', shown: 'https://bank.example/login' },
    { name: 'an isolate left open inside it', text: 'https://a.example/\u2067b/c d', href: 'https://a.example/\u2067b/c', shown: 'https://a.example/U+2067b/c' },
  ])('$name: shown in the order written, opening the matched characters', async ({ text, href, shown }) => {
    await showChat({ title: 'Luis', texts: [text] }, { width: 800, height: 600 });
    const link = page.locator('.text a').first();
    expect(await link.getAttribute('href')).toBe(href);
    expect(await link.textContent()).toBe(shown);
    const lefts = await characterLefts();
    expect(lefts).toHaveLength(shown.length);
    expect(lefts.every((left, index) => index === 0 || left > lefts[index - 1]!)).toBe(true);
  });
});
