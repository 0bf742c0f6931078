// The chat screen's cost in the real web view (WebKitGTK through WebDriver):
// for chats of 5k, 20k and 50k messages, the time from handing the chat to
// the screen (a press on an entry already opened in this run: no command, no
// file access) to the first painted frame of the list, and the time of one
// scroll over 10 screens; on the largest chat also one search keystroke (the
// input event to the counter drawn) and a hit step (the press to the flash).
// Prints figures and ratios; asserts nothing.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> node chat.bench.mjs
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { back, importThroughDialog, launch, packArchive } from '../../desktop/tests/support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;
const sizes = (process.env.ZELVANTO_BENCH_SIZES ?? "5000,20000,50000").split(",").map(Number);
const rounds = 3;

const words = ('hola qué tal todo bien y tú mañana vamos al cerro después del trabajo te llamo cuando llegue ' +
  'mira esta foto jajaja no puedo creerlo qué lindo día hoy está lloviendo otra vez').split(' ');

// A deterministic mix: mostly text of varied length, some links, system lines and photos, over many days.
function chatOf(count) {
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const messages = [];
  const start = Date.UTC(2023, 0, 1, 8);
  for (let i = 0; i < count; i++) {
    const at = new Date(start + i * 23 * 60 * 1000).toISOString().slice(0, 19);
    const sender = random() < 0.5 ? 'Ana' : 'Luis';
    const roll = random();
    const text = Array.from({ length: 2 + Math.floor(random() * 18) }, () => words[Math.floor(random() * words.length)]).join(' ');
    if (roll < 0.04) messages.push({ id: i, ts: at, sender: null, kind: 'system', text: 'Luis cambió el asunto del grupo' });
    else if (roll < 0.12) messages.push({ id: i, ts: at, sender, kind: 'text', text: `${text} https://example.org/a/${i}` });
    else if (roll < 0.22) messages.push({ id: i, ts: at, sender, kind: 'media', text: random() < 0.5 ? text : '', attachment: { fileName: 'foto.jpg', kind: 'image' } });
    else messages.push({ id: i, ts: at, sender, kind: 'text', text, ...(random() < 0.03 && { edited: true }) });
  }
  return { messages };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// On the open chat: the search bar, one keystroke that completes a query, then a step to the next hit.
async function measureSearch(app) {
  await app.click('.chat-header .header-actions .hbtn:nth-child(1)');
  await app.waitFor("return document.querySelector('.searchbar input') !== null");
  // The first query pays for the search forms of every message: type once to build them.
  const type = (text) => app.executeAsync(`const done = arguments[1];
    const input = document.querySelector('.searchbar input');
    const counter = document.querySelector('.search-count');
    const before = counter.textContent;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const t0 = performance.now();
    setValue.call(input, arguments[0]);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    (function wait() {
      if (counter.textContent !== before) requestAnimationFrame(() => done(performance.now() - t0));
      else requestAnimationFrame(wait);
    })();`, [text]);
  await type('ll');
  const keystrokes = [];
  for (const query of ['llam', 'lluv', 'cerr', 'foto']) keystrokes.push(await type(query));
  const step = await app.executeAsync(`const done = arguments[0];
    const next = document.querySelectorAll('.searchbar .search-nav')[1];
    const t0 = performance.now();
    next.click();
    (function wait() {
      if (document.querySelector('.chat-body .flash')) done(performance.now() - t0);
      else requestAnimationFrame(wait);
    })();`);
  await app.click('.searchbar .search-close');
  return { keystroke: median(keystrokes), step };
}

async function measure(app, title) {
  const firstPaint = await app.executeAsync(`const done = arguments[1];
    const button = [...document.querySelectorAll('.zv-body li button:first-child')]
      .find((b) => b.querySelector('strong').textContent === arguments[0]);
    const t0 = performance.now();
    button.click();
    (function wait() {
      if (document.querySelector('.chat-body .messages')?.childElementCount) {
        requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0)));
      } else requestAnimationFrame(wait);
    })();`, [title]);
  const scroll = await app.executeAsync(`const done = arguments[0];
    const body = document.querySelector('.chat-body');
    const t0 = performance.now();
    let left = 10;
    (function step() {
      if (left-- === 0) return done(performance.now() - t0);
      body.scrollTop += body.clientHeight;
      requestAnimationFrame(() => requestAnimationFrame(step));
    })();`);
  await back(app);
  return { firstPaint, scroll };
}

const home = await mkdtemp(path.join(tmpdir(), 'zelvanto-chat-bench-'));
const app = await launch(program, home);
try {
  const results = [];
  let search;
  for (const count of sizes) {
    const title = `Charla de ${count}`;
    const file = await packArchive({
      packTool,
      mediaScript,
      file: path.join(home, `charla-${count}.zelvanto`),
      manifest: { title, meSender: 'Ana', participants: ['Ana', 'Luis'] },
      chat: chatOf(count),
    });
    await importThroughDialog(app, file);
    await back(app);
    const runs = [];
    for (let i = 0; i < rounds; i++) runs.push(await measure(app, title));
    results.push({ count, firstPaint: median(runs.map((r) => r.firstPaint)), scroll: median(runs.map((r) => r.scroll)) });
    if (count === sizes.at(-1)) {
      await app.click((await app.execute(`return '.zv-body li:nth-child(' + ([...document.querySelectorAll('.zv-body li strong')]
        .findIndex((s) => s.textContent === arguments[0]) + 1) + ') button:first-child'`, [title])));
      await app.waitFor("return document.querySelector('.chat-body .messages') !== null");
      search = await measureSearch(app);
      await back(app);
    }
  }
  console.log('messages  first paint (ms)  scroll 10 screens (ms)');
  for (const { count, firstPaint, scroll } of results) {
    console.log(`${String(count).padStart(8)}  ${firstPaint.toFixed(0).padStart(16)}  ${scroll.toFixed(0).padStart(22)}`);
  }
  const [small, middle, large] = results.length === 3 ? results : [results[0], results[0], results.at(-1)];
  console.log(`first paint 20k: ${(middle.firstPaint / 1000).toFixed(2)} s (goal <= 2 s)`);
  console.log(`ratio 50k/5k first paint: ${(large.firstPaint / small.firstPaint).toFixed(2)} (goal <= 12)`);
  console.log(`ratio 50k/5k scroll: ${(large.scroll / small.scroll).toFixed(2)}`);
  console.log(`search over ${large.count} messages: one keystroke ${search.keystroke.toFixed(0)} ms (goal <= 50 ms), ` +
    `hit step to flash ${search.step.toFixed(0)} ms`);
} finally {
  await app.stop();
  await rm(home, { recursive: true, force: true });
}
