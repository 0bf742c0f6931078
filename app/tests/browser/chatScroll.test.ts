// The "↓" button against a real layout: it follows the distance left below the view, to the pixel.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { build, type Rolldown } from 'vite';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchChromium, type Chromium } from './chromium';

// Rows of fixed height keep every scroll position whole; the real stylesheet is not needed here.
const hostPage =
  '<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"><style>' +
  'html,body{margin:0;height:100%}.chat{display:flex;flex-direction:column;height:100vh}' +
  '.chat-header{height:56px;flex:none}.chat-body{flex:1;overflow-y:auto}' +
  '.date-sep,.row,.system{height:30px;margin:0;overflow:hidden}' +
  '.fab-down{position:fixed;right:16px;bottom:16px}' +
  '</style></head><body><div id="app"></div><script src="/page.js"></script></body></html>';

let server: Server;
let origin = '';
let browser: Chromium;

beforeAll(async () => {
  const output = (await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      rollupOptions: { input: fileURLToPath(new URL('./pages/longChat.tsx', import.meta.url)), output: { format: 'iife' } },
    },
  })) as Rolldown.RolldownOutput;
  const script = output.output.find((item) => item.type === 'chunk')!.code;

  server = createServer((request, response) => {
    if (request.url === '/') {
      response.setHeader('Content-Type', 'text/html; charset=utf-8');
      response.end(hostPage);
    } else if (request.url === '/page.js') {
      response.setHeader('Content-Type', 'text/javascript; charset=utf-8');
      response.end(script);
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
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
