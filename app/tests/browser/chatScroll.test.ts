// The "↓" button against a real layout: it follows the distance left below the view, to the pixel.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchChromium, type Chromium } from './chromium';
import { fixedRowsCss, servePage, type PageServer } from './pageServer';

let server: PageServer;
let origin = '';
let browser: Chromium;

beforeAll(async () => {
  server = await servePage('longChat.tsx', fixedRowsCss);
  origin = server.origin;
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

/** Scrolls the message area so that `below` pixels remain under the view, and waits for its scroll event. */
async function leaveBelow(page: Page, below: number): Promise<number> {
  return page.evaluate(async (pixels) => {
    const area = document.querySelector('main.chat-body') as HTMLElement;
    const scrolled = new Promise((resolve) => area.addEventListener('scroll', resolve, { once: true }));
    area.scrollTop = area.scrollHeight - area.clientHeight - pixels;
    await scrolled;
    return area.scrollHeight - area.scrollTop - area.clientHeight;
  }, below);
}

test('a long chat opens at its top; the "↓" button shows at 701 px below the view, hides at 700, and brings the end', async () => {
  const page = await browser.context.newPage();
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  await page.waitForSelector('#m599');
  const down = page.locator('button.fab-down');

  // Opening: at the first message, the button hidden, and nothing scrolls by itself.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const area = page.locator('main.chat-body');
  expect(await area.evaluate((element) => [element.scrollTop, element.scrollHeight > element.clientHeight + 10_000])).toEqual([0, true]);
  expect(await down.count()).toBe(0);

  expect(await leaveBelow(page, 701)).toBe(701);
  await down.waitFor({ state: 'visible', timeout: 5000 });
  expect(await down.getAttribute('aria-label')).toBe('Ir al final');

  expect(await leaveBelow(page, 700)).toBe(700);
  await down.waitFor({ state: 'detached', timeout: 5000 });

  expect(await leaveBelow(page, 5000)).toBe(5000);
  await down.click();
  // Smoothly, not in one jump: the first frames after the click are still on the way.
  const path = await area.evaluate(
    (element) =>
      new Promise<number[]>((resolve) => {
        const seen: number[] = [];
        const watch = () => {
          seen.push(element.scrollHeight - element.scrollTop - element.clientHeight);
          if (seen.at(-1)! > 0 && seen.length < 600) requestAnimationFrame(watch);
          else resolve(seen);
        };
        watch();
      }),
  );
  expect(path.at(-1)).toBe(0);
  expect(path.some((below) => below > 0 && below < 5000)).toBe(true);
  await down.waitFor({ state: 'detached', timeout: 5000 });
  await page.close();
});
