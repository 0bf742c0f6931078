// A search hit in a real layout: scrolled smoothly to the middle of the message area, flashed for 1.3 s.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchChromium, type Chromium } from './chromium';
import { fixedRowsCss, servePage, type PageServer } from './pageServer';

let server: PageServer;
let browser: Chromium;

beforeAll(async () => {
  server = await servePage('longChat.tsx', fixedRowsCss);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

declare global {
  interface Window {
    watched?: { flash: boolean[]; marked: number[]; scrollTops: number[]; settled: boolean };
  }
}

test('a hit far below scrolls smoothly until its middle is the middle of the view, and flashes for 1300 ms', async () => {
  const page = await browser.context.newPage();
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });
  await page.waitForSelector('#m599');
  await page.getByLabel('Buscar', { exact: true }).click();

  // Watched from inside the page: every change of the hit's class, and the scroll position at each frame.
  await page.evaluate(() => {
    const hit = document.getElementById('m300')!;
    const area = document.querySelector('main.chat-body')!;
    const watched = { flash: [] as boolean[], marked: [] as number[], scrollTops: [] as number[], settled: false };
    window.watched = watched;
    // The observer sees every state the class goes through, whoever changes it; it runs after the task
    // that made the change, so the times come from the calls themselves.
    new MutationObserver(() => watched.flash.push(hit.classList.contains('flash'))).observe(hit, {
      attributes: true,
      attributeFilter: ['class'],
    });
    const { add, remove } = DOMTokenList.prototype;
    const mark = (list: DOMTokenList, tokens: string[]) => {
      if (list === hit.classList && tokens.includes('flash')) watched.marked.push(performance.now());
    };
    DOMTokenList.prototype.add = function (...tokens: string[]) {
      mark(this, tokens);
      add.apply(this, tokens);
    };
    DOMTokenList.prototype.remove = function (...tokens: string[]) {
      mark(this, tokens);
      remove.apply(this, tokens);
    };
    // Until the position has moved and then stayed put for ten frames.
    const frame = () => {
      const tops = watched.scrollTops;
      tops.push(area.scrollTop);
      const still = tops.length > 10 && tops.at(-1)! > 0 && tops.slice(-10).every((top) => top === tops.at(-1));
      if (still) watched.settled = true;
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });

  await page.locator('.searchbar input').fill('mensaje 300');
  expect(await page.locator('.search-count').textContent()).toBe('1/1');
  await page.waitForFunction(() => window.watched!.flash.some((on) => !on), undefined, { timeout: 5000 });
  await page.waitForFunction(() => window.watched!.settled, undefined, { timeout: 10_000 });

  const { flash, marked, scrollTops } = (await page.evaluate(() => window.watched))!;
  expect(flash).toEqual([true, false]);
  expect(marked).toHaveLength(2);
  const shown = marked[1]! - marked[0]!;
  // A timer never fires early; on a shared machine it may fire late, so the upper bound is loose.
  expect(shown).toBeGreaterThanOrEqual(1299);
  expect(shown).toBeLessThan(2000);

  const [first, last] = [scrollTops[0]!, scrollTops.at(-1)!];
  expect(first).toBe(0);
  expect(scrollTops.some((top) => top > first && top < last)).toBe(true);
  const offset = await page.evaluate(() => {
    const area = document.querySelector('main.chat-body')!.getBoundingClientRect();
    const hit = document.getElementById('m300')!.getBoundingClientRect();
    return hit.top + hit.height / 2 - (area.top + area.height / 2);
  });
  expect(Math.abs(offset)).toBeLessThanOrEqual(1);
  await page.close();
});
