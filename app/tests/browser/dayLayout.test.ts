// The days of a long chat laid out near the view and in the background, with the real stylesheet:
// a day draws nothing until it is laid out, every day that can be seen is laid out before it is
// drawn, what is on the screen stays where it is while the days above it take their real heights,
// and at the end every day has its ordinary layout.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchChromium, type Chromium } from './chromium';
import { servePage, type PageServer } from './pageServer';
import type { holdBack, layDayOf, layOutDays } from '../../src/chat/layDays';

declare global {
  interface Window {
    holdBack: typeof holdBack;
    layOutDays: typeof layOutDays;
    layDayOf: typeof layDayOf;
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

// 300 days of 1 to 8 rows whose texts run from one line to several, so that the estimates are off.
function buildChat() {
  const words = 'hola qué tal mañana vamos al cerro después del trabajo te llamo cuando llegue'.split(' ');
  const days = Array.from({ length: 300 }, (_, day) => {
    const rows = 1 + (day % 8);
    const lines = Array.from({ length: rows }, (_, row) => {
      const text = Array.from({ length: 3 + ((day * 7 + row * 13) % 60) }, (_, w) => words[(day + row + w) % words.length]).join(' ');
      const side = (day + row) % 2 ? 'in' : 'out';
      return `<div class="row ${side}" id="m${day}-${row}"><div class="bubble ${side}"><div class="text"><span>${text}</span></div>` +
        `<div class="meta"><span class="time">10:0${row}</span></div></div></div>`;
    });
    return `<div class="day" style="--day-estimate: ${48 * (rows + 1)}px"><div class="date-sep" id="day-${day}"><span>día ${day}</span></div>${lines.join('')}</div>`;
  });
  document.getElementById('app')!.innerHTML = `<div class="chat"><main class="chat-body"><div class="messages">${days.join('')}</div></main></div>`;
  document.querySelectorAll('.messages > .day').forEach(window.holdBack);
}

async function openPage() {
  const page = await browser.context.newPage();
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });
  await page.evaluate(buildChat);
  return page;
}

test('a day laid out above the view leaves the view in place, and at the end every day is laid out', async () => {
  const page = await openPage();
  const result = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const area = document.querySelector('main.chat-body') as HTMLElement;
    const list = area.firstElementChild as HTMLElement;
    await frame();
    await frame();
    area.scrollTop = area.scrollHeight / 2;
    await frame();
    await frame();
    const estimated = area.scrollHeight;
    const view = area.getBoundingClientRect();
    const middle = () => document.elementFromPoint((view.left + view.right) / 2, (view.top + view.bottom) / 2)!.closest('.row, .date-sep');
    // Nothing laid out yet: the view shows no row.
    const before = middle();
    const stop = window.layOutDays(list, area, 2);
    const shown = middle()!;
    const tops = [shown.getBoundingClientRect().top];
    while (list.querySelector('.day:not(.laid)') !== null) {
      await frame();
      tops.push(shown.getBoundingClientRect().top);
    }
    await frame();
    tops.push(shown.getBoundingClientRect().top);
    stop();
    return { before: before === null, estimated, real: area.scrollHeight, steps: tops.length, moved: Math.max(...tops.map((top) => Math.abs(top - tops[0]!))) };
  });
  expect(result.before).toBe(true);
  // The estimates were off, and the background layout took several frames.
  expect(Math.abs(result.real - result.estimated)).toBeGreaterThan(1000);
  expect(result.steps).toBeGreaterThan(3);
  expect(result.moved).toBeLessThan(1);
  await page.close();
});

test('the days near the view are laid out at once, at a scroll and when the window grows; a far day through layDayOf, the view held', async () => {
  const page = await openPage();
  // Whether the rows at 10 points down the view are drawn; and the laid-out days' numbers.
  const look = () =>
    page.evaluate(() => {
      const area = document.querySelector('main.chat-body') as HTMLElement;
      const view = area.getBoundingClientRect();
      const points = Array.from({ length: 10 }, (_, i) => view.top + 24 + ((view.height - 48) * i) / 9);
      const blank = points.filter((y) => document.elementFromPoint((view.left + view.right) / 2, y)?.closest('.day') === null).length;
      const days = Array.from(area.querySelectorAll('.day'));
      const laid = days.flatMap((day, index) => (day.classList.contains('laid') ? [index] : []));
      return { blank, laid, scrollTop: area.scrollTop };
    });
  await page.evaluate(() => {
    const area = document.querySelector('main.chat-body') as HTMLElement;
    // The background work is held (each piece waits for a frame, and its frames never come here), so
    // only what is near the view gets laid out, however slow the machine.
    window.requestAnimationFrame = () => 0;
    (window as Window & { stopDays?: () => void }).stopDays = window.layOutDays(area.firstElementChild as HTMLElement, area);
  });
  const opened = await look();
  expect(opened.laid[0]).toBe(0);
  expect(opened.laid.length).toBeLessThan(30);
  // The scroll and the resize events come at the next frame, which a busy machine may give late: the
  // look waits until more days are laid out (it polls by timer, as the page's frames are held).
  const laidMoreThan = (count: number) =>
    page.waitForFunction((before) => document.querySelectorAll('.day.laid').length > before, count, { polling: 50, timeout: 10_000 });
  await page.evaluate(() => {
    const area = document.querySelector('main.chat-body') as HTMLElement;
    area.scrollTop = area.scrollHeight / 2;
  });
  await laidMoreThan(opened.laid.length);
  const scrolled = await look();
  // Far beyond what the scroll laid out below the view.
  await page.setViewportSize({ width: 800, height: 3600 });
  await laidMoreThan(scrolled.laid.length);
  const grown = await look();
  const far = await page.evaluate(() => {
    const area = document.querySelector('main.chat-body') as HTMLElement;
    const viewTop = area.getBoundingClientRect().top;
    const shown = Array.from(area.querySelectorAll('.day.laid .row')).find((row) => row.getBoundingClientRect().top > viewTop + 50)!;
    const top = shown.getBoundingClientRect().top;
    // A day far above the view and one far below: both take their real place; the view stays.
    window.layDayOf(document.getElementById('day-40'), area);
    window.layDayOf(document.getElementById('m295-3'), area);
    const box = document.getElementById('m295-3')!.getBoundingClientRect();
    return { moved: Math.abs(shown.getBoundingClientRect().top - top), above: document.getElementById('day-40')!.parentElement!.classList.contains('laid'), below: box.height > 0 };
  });
  await page.evaluate(() => (window as Window & { stopDays?: () => void }).stopDays!());
  for (const seen of [opened, scrolled, grown]) expect(seen.blank).toBe(0);
  expect(far).toEqual({ moved: expect.closeTo(0, 0), above: true, below: true });
  await page.close();
});

test('a copy of the whole chat right after opening holds the days that were still waiting, the view held', async () => {
  const page = await openPage();
  const result = await page.evaluate(() => {
    const area = document.querySelector('main.chat-body') as HTMLElement;
    area.scrollTop = area.scrollHeight / 2;
    const stop = window.layOutDays(area.firstElementChild as HTMLElement, area);
    const viewTop = area.getBoundingClientRect().top;
    const shown = Array.from(area.querySelectorAll('.day.laid .row')).find((row) => row.getBoundingClientRect().top > viewTop + 50)!;
    const top = shown.getBoundingClientRect().top;
    const waiting = area.querySelectorAll('.day:not(.laid)').length;
    getSelection()!.selectAllChildren(area);
    document.dispatchEvent(new Event('copy', { bubbles: true }));
    const copied = getSelection()!.toString();
    stop();
    return { waiting, first: copied.includes('día 0'), last: copied.includes('día 299'), moved: Math.abs(shown.getBoundingClientRect().top - top) };
  });
  expect(result.waiting).toBeGreaterThan(250);
  expect(result).toMatchObject({ first: true, last: true });
  expect(result.moved).toBeLessThan(1);
  await page.close();
});
