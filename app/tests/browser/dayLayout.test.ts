// The days of a long chat laid out in the background, with the real stylesheet: what is on the
// screen stays where it is while the days above it take their real heights, and at the end every
// day has its ordinary layout.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchChromium, type Chromium } from './chromium';
import { servePage, type PageServer } from './pageServer';
import type { layOutDays } from '../../src/chat/layDays';

declare global {
  interface Window {
    layOutDays: typeof layOutDays;
  }
}

let server: PageServer;
let browser: Chromium;

// Chromium keeps the view still by itself when content above it changes (scroll anchoring); WebKit,
// the engine of the program's window, does not. Turned off here, so the page's own holding counts.
beforeAll(async () => {
  server = await servePage('dayLayout.tsx', 'html,body{margin:0;height:100%}.chat-body{overflow-anchor:none}');
  browser = await launchChromium({ viewport: { width: 800, height: 600 } });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

test('a day laid out above the view leaves the view in place, and at the end every day is laid out', async () => {
  const page = await browser.context.newPage();
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });
  const result = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    // 300 days of 1 to 8 rows whose texts run from one line to several, so that the estimates are off.
    const words = 'hola qué tal mañana vamos al cerro después del trabajo te llamo cuando llegue'.split(' ');
    const days = Array.from({ length: 300 }, (_, day) => {
      const rows = 1 + (day % 8);
      const lines = Array.from({ length: rows }, (_, row) => {
        const text = Array.from({ length: 3 + ((day * 7 + row * 13) % 60) }, (_, w) => words[(day + row + w) % words.length]).join(' ');
        const side = (day + row) % 2 ? 'in' : 'out';
        return `<div class="row ${side}" id="m${day}-${row}"><div class="bubble ${side}"><div class="text"><span>${text}</span></div>` +
          `<div class="meta"><span class="time">10:0${row}</span></div></div></div>`;
      });
      return `<div class="day" style="contain-intrinsic-size: auto ${48 * (rows + 1)}px"><div class="date-sep" id="day-${day}"><span>día ${day}</span></div>${lines.join('')}</div>`;
    });
    document.getElementById('app')!.innerHTML = `<div class="chat"><main class="chat-body"><div class="messages">${days.join('')}</div></main></div>`;
    const area = document.querySelector('main.chat-body') as HTMLElement;
    const list = area.firstElementChild as HTMLElement;
    await frame();
    await frame();
    area.scrollTop = area.scrollHeight / 2;
    await frame();
    await frame();
    const estimated = area.scrollHeight;
    const view = area.getBoundingClientRect();
    const shown = document.elementFromPoint((view.left + view.right) / 2, (view.top + view.bottom) / 2)!.closest('.row, .date-sep')!;
    const tops = [shown.getBoundingClientRect().top];
    const stop = window.layOutDays(list, area, 2);
    while (list.querySelector('.day:not(.laid)') !== null) {
      await frame();
      tops.push(shown.getBoundingClientRect().top);
    }
    await frame();
    tops.push(shown.getBoundingClientRect().top);
    stop();
    return { estimated, real: area.scrollHeight, steps: tops.length, moved: Math.max(...tops.map((top) => Math.abs(top - tops[0]!))) };
  });
  // The estimates were off, and the background layout took several frames.
  expect(Math.abs(result.real - result.estimated)).toBeGreaterThan(1000);
  expect(result.steps).toBeGreaterThan(3);
  expect(result.moved).toBeLessThan(1);
  await page.close();
});
