// A chat of 20,000 messages in the real window, while the page is still laying out its days in
// the background: the view holds still when the days above it take their real heights, and a
// search hit far below lands in the middle of the message area all the same.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> node --test long-chat.window.test.mjs
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { back, importThroughDialog, launch, packArchive } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;

const title = 'Charla larga';
const count = 20_000;
const words = 'hola qué tal mañana vamos al cerro después del trabajo te llamo cuando llegue mira esta foto'.split(' ');
// A message every 23 minutes, of one to several lines, so that a day's estimated height is off.
const chat = {
  messages: Array.from({ length: count }, (_, i) => ({
    id: i,
    ts: new Date(Date.UTC(2023, 0, 1, 8) + i * 23 * 60_000).toISOString().slice(0, 19),
    sender: i % 3 ? 'Luis' : 'Ana',
    kind: 'text',
    text: `${Array.from({ length: 2 + ((i * 7) % 40) }, (_, w) => words[(i + w) % words.length]).join(' ')} n.º ${i}.`,
  })),
};
const farHit = 15_731;

let home;
let app;

before(async () => {
  assert.ok(program && packTool && mediaScript, 'ZELVANTO_PROGRAM, ZELVANTO_PACK_TOOL and ZELVANTO_MEDIA_SCRIPT must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-long-chat-test-'));
  const file = await packArchive({
    packTool,
    mediaScript,
    file: path.join(home, 'larga.zelvanto'),
    manifest: { title, meSender: 'Ana', participants: ['Ana', 'Luis'] },
    chat,
  });
  app = await launch(program, home);
  await app.driver.request('POST', app.route('/timeouts'), { script: 120_000 });
  await importThroughDialog(app, file);
  await app.waitFor("return document.querySelector('.chat-body .messages') !== null", { timeout: 120_000 });
  await back(app);
});

after(async () => {
  await app?.stop();
  if (home) await removeTree(home);
});

const runAsync = (script, args = []) => app.driver.request('POST', app.route('/execute/async'), { script, args }, 120_000);

// Presses the entry and waits for the chat's first painted frame.
const open = () =>
  runAsync(`const done = arguments[0];
    [...document.querySelectorAll('.zv-body li button:first-child')]
      .find((b) => b.querySelector('strong').textContent === ${JSON.stringify(title)}).click();
    (function wait() {
      if (document.querySelector('.chat-body .messages')?.childElementCount) requestAnimationFrame(() => setTimeout(done));
      else requestAnimationFrame(wait);
    })();`);

test('while the days are laid out in the background, the page draws a frame between any two pieces of the work', async () => {
  // WebKit runs a chain of timers before it draws again: pieces that followed one another at once
  // would hold every frame (and the scrolls they carry) up until the work is done.
  await open();
  const result = await runAsync(`const done = arguments[0];
    let frames = 0;
    (function count() { frames++; requestAnimationFrame(count); })();
    // One record list per task that laid days out, with the frames drawn before it.
    const pieces = [];
    const observer = new MutationObserver(() => pieces.push(frames));
    document.querySelectorAll('.chat-body .day:not(.laid)').forEach((day) => observer.observe(day, { attributes: true, attributeFilter: ['class'] }));
    (function wait() {
      if (pieces.length < 12 && document.querySelector('.chat-body .day:not(.laid)') !== null) return setTimeout(wait, 50);
      observer.disconnect();
      done({ pieces });
    })();`);
  assert.ok(result.pieces.length >= 12, JSON.stringify(result));
  const together = result.pieces.filter((frame, index) => index > 0 && frame === result.pieces[index - 1]);
  assert.deepEqual(together, [], JSON.stringify(result));
  await back(app);
});

test('everything selected and copied at once after opening: the paste holds the first and the last message', async () => {
  await open();
  const xdotool = (...args) => promisify(execFile)('xdotool', args, { env: app.env });
  const window = (await xdotool('search', '--onlyvisible', '--name', '^ZelvantoChat$')).stdout.trim().split('\n')[0];
  await xdotool('windowfocus', '--sync', window);
  // Beside the chat's column, on the page itself: no link, no field.
  await xdotool('mousemove', '--window', window, '10', '300', 'click', '1');
  const waiting = await app.execute("return document.querySelectorAll('.chat-body .day:not(.laid)').length");
  // The keys reach the page in their own time: each step waits for the one before to be done.
  await app.execute("window.copied = false; document.addEventListener('copy', () => { window.copied = true; }, { once: true });");
  await xdotool('key', '--window', window, 'ctrl+a');
  await app.waitFor('return getSelection().toString().length > 0', { timeout: 30_000 });
  await xdotool('key', '--window', window, 'ctrl+c');
  await app.waitFor('return window.copied', { timeout: 30_000 });
  await app.execute("const field = document.createElement('textarea'); field.id = 'pasted'; document.body.append(field); field.focus();");
  await xdotool('key', '--window', window, 'ctrl+v');
  await app.waitFor("return document.getElementById('pasted').value.length > 0", { timeout: 30_000 });
  const pasted = await app.execute(`const field = document.getElementById('pasted');
    const text = field.value;
    field.remove();
    return { first: text.includes('n.º 0.'), last: text.includes('n.º ${count - 1}.') };`);
  assert.ok(waiting > 100, `waiting: ${waiting}`);
  assert.deepEqual(pasted, { first: true, last: true });
  await back(app);
});

test('scrolled down at once after opening: what is in the view stays where it is while the days above it are laid out', async () => {
  await open();
  const result = await runAsync(`const done = arguments[0];
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    (async () => {
      const area = document.querySelector('.chat-body');
      area.scrollTop = area.scrollHeight * 0.6;
      await frame();
      await frame();
      const waiting = document.querySelectorAll('.chat-body .day:not(.laid)').length;
      const view = area.getBoundingClientRect();
      const shown = document.elementFromPoint((view.left + view.right) / 2, (view.top + view.bottom) / 2).closest('.row, .date-sep');
      const tops = [shown.getBoundingClientRect().top];
      // Every frame until the days above the view, and the one in it, are laid out.
      const day = shown.closest('.day');
      const waitsAbove = () => {
        const first = document.querySelector('.chat-body .day:not(.laid)');
        return first !== null && (first === day || Boolean(first.compareDocumentPosition(day) & Node.DOCUMENT_POSITION_FOLLOWING));
      };
      while (waitsAbove()) {
        await frame();
        tops.push(shown.getBoundingClientRect().top);
      }
      await frame();
      tops.push(shown.getBoundingClientRect().top);
      done({ waiting, frames: tops.length, moved: Math.max(...tops.map((top) => Math.abs(top - tops[0]))) });
    })();`);
  // Days above the view were still waiting, and were laid out over several frames.
  assert.ok(result.waiting > 100 && result.frames >= 3, JSON.stringify(result));
  assert.ok(result.moved < 1, JSON.stringify(result));
  await back(app);
});

test('a search hit far below, typed at once after opening, ends in the middle of the message area', async () => {
  await open();
  await app.click('.chat-header .header-actions .hbtn:nth-child(1)');
  await app.waitFor("return document.querySelector('.searchbar input') !== null");
  const result = await runAsync(`const done = arguments[1];
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const input = document.querySelector('.searchbar input');
    const waiting = document.querySelectorAll('.chat-body .day:not(.laid)').length;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'n.º ' + arguments[0] + '.');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    (async () => {
      const hit = document.getElementById('m' + arguments[0]);
      const area = document.querySelector('.chat-body');
      const off = () => {
        const box = hit.getBoundingClientRect();
        const view = area.getBoundingClientRect();
        return (box.top + box.bottom) / 2 - (view.top + view.bottom) / 2;
      };
      // Until the hit has stayed put for half a second.
      let [still, last] = [0, Number.NaN];
      for (let i = 0; i < 1200 && still < 30; i++) {
        await frame();
        const now = off();
        still = now === last ? still + 1 : 0;
        last = now;
      }
      done({ waiting, counter: document.querySelector('.search-count').textContent, off: off() });
    })();`, [farHit]);
  assert.equal(result.counter, '1/1');
  assert.ok(result.waiting > 100, JSON.stringify(result));
  assert.ok(Math.abs(result.off) <= 1, JSON.stringify(result));
  await app.click('.searchbar .search-close');
  await back(app);
});

test('the "↓" button follows the real distance to the end while the days are still being laid out', async () => {
  await open();
  const result = await runAsync(`const done = arguments[0];
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const area = document.querySelector('.chat-body');
    // Leaves this many pixels below the view as the layout stands, and reports what the button
    // shows against the distance the scroll really left.
    const leave = async (below) => {
      const scrolled = new Promise((resolve) => area.addEventListener('scroll', resolve, { once: true }));
      area.scrollTop = area.scrollHeight - area.clientHeight - below;
      await scrolled;
      // The button is drawn by the page's next render, which a busy machine may put off for a few
      // frames: up to two seconds for it to show what the distance asks.
      const left = () => area.scrollHeight - area.scrollTop - area.clientHeight;
      const shown = () => document.querySelector('.fab-down') !== null;
      for (let i = 0; i < 120 && shown() !== left() > 700; i++) await frame();
      return { below: left(), shown: shown() };
    };
    (async () => {
      const waiting = document.querySelectorAll('.chat-body .day:not(.laid)').length;
      done({ waiting, jump: await leave(701), at701: await leave(701), at700: await leave(700), again701: await leave(701) });
    })();`);
  assert.ok(result.waiting > 100, JSON.stringify(result));
  // The first jump lands on estimated heights; the button still follows what it really left.
  assert.equal(result.jump.shown, result.jump.below > 700, JSON.stringify(result));
  assert.deepEqual([result.at701, result.at700, result.again701], [
    { below: 701, shown: true },
    { below: 700, shown: false },
    { below: 701, shown: true },
  ]);
  await back(app);
});
