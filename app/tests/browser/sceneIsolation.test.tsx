// The scene frame in a real browser: a hostile scene must neither run script nor fetch anything.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Request } from 'playwright-core';
import { renderToStaticMarkup } from 'react-dom/server';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { ThemeScene } from '../../src/theme/ThemeScene';
import type { Theme } from '../../src/types';
import { launchChromium, type Chromium } from './chromium';

let server: Server;
let origin = '';
let hostPage = '';
const served: string[] = [];
let browser: Chromium;

function hostileTheme(remote: string): Theme {
  const html = [
    `<script>parent.postMessage('script ran', '*'); fetch('${remote}/leak/script');</script>`,
    `<img src="data:," onerror="parent.postMessage('onerror ran', '*'); fetch('${remote}/leak/onerror')">`,
    `<img src="${remote}/leak/img">`,
    `<link rel="stylesheet" href="${remote}/leak/link.css">`,
    `<iframe src="${remote}/leak/frame"></iframe>`,
    `<meta http-equiv="refresh" content="0;url=${remote}/leak/refresh">`,
    `<div class="sky">scene</div>`,
  ].join('');
  const css = [
    `@import url("${remote}/leak/import.css");`,
    `@font-face{font-family:remote;src:url(${remote}/leak/font.woff2)}`,
    `.sky{width:200px;height:100px;background-color:var(--wa-bg);background-image:url(${remote}/leak/background.png);font-family:remote}`,
  ].join('');
  return {
    id: 'hostile',
    label: 'Hostile',
    hint: '',
    palettes: [{ id: 'p', label: 'P', appearance: 'light', colors: { 'wa-bg': '#123456' }, doodleOpacity: 0.1 }],
    defaultPalette: 'p',
    metrics: {},
    scene: { html, css },
  };
}

beforeAll(async () => {
  server = createServer((request, response) => {
    served.push(request.url ?? '');
    if (request.url === '/') {
      response.setHeader('Content-Type', 'text/html; charset=utf-8');
      response.end(hostPage);
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  const frame = renderToStaticMarkup(<ThemeScene theme={hostileTheme(origin)} paletteId="p" />);
  hostPage =
    '<!doctype html><html><head><link rel="icon" href="data:,"></head><body>' +
    `<script>window.received = []; addEventListener('message', (event) => received.push(String(event.data)));</script>` +
    '<img src="/control.png">' +
    frame +
    '</body></html>';

  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
});

test('a scene with script, handlers and remote resources runs nothing and requests nothing', async () => {
  const { context } = browser;
  const page = context.pages()[0] ?? (await context.newPage());
  const requested: Request[] = [];
  context.on('request', (request) => requested.push(request));

  // The load event waits for the scene frame too. A request the page could still send after it would
  // come within a moment. Waiting for the network to go idle instead timed out now and then on a
  // busy machine.
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  await page.waitForTimeout(1000);

  // The watch works: the host page's own image reached the server.
  expect(served).toEqual(['/', '/control.png']);
  // The browser may report a scene resource that the policy stopped before sending it; nothing else.
  const host = [`${origin}/`, `${origin}/control.png`];
  const sent = requested
    .filter((request) => !host.includes(request.url()) && !request.url().startsWith('data:'))
    .filter((request) => !/csp|blocked/i.test(request.failure()?.errorText ?? ''))
    .map((request) => request.url());
  expect(sent).toEqual([]);
  expect(await page.evaluate(() => (window as unknown as { received: string[] }).received)).toEqual([]);

  // The scene itself is shown, coloured by the palette through its own :root.
  const scene = page.frames().find((frame) => frame !== page.mainFrame());
  expect(scene?.url()).toBe('about:srcdoc');
  const background = await scene!.locator('.sky').evaluate((element) => getComputedStyle(element).backgroundColor);
  expect(background).toBe('rgb(18, 52, 86)');
});
