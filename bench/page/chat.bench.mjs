// The chat screen's cost in the real web view (WebKitGTK through WebDriver).
// For chats of 5k, 20k and 50k messages: the time from handing the chat to
// the screen (a press on an entry already opened in this run: no command, no
// file access) to the first painted frame of the list, against two floors
// measured in the same window: the page's own markup of the list set by one
// innerHTML without any stylesheet (bare floor) and with the stylesheet
// (styled floor); and the time of one scroll over 10 screens. On the largest
// chat also one search keystroke (the input event to the counter drawn) and a
// hit step (the press to the painted frame in which the flash starts), against
// the web view's own first frame after a pause (one attribute changed, timed the
// same way). Then the first paint of 5k messages of which many are voice notes
// and videos. Last, a chat holding one message of 10 MB (a text, a link without
// blanks, a system line): the press to the chat answering a click. And on the
// largest chat, opened and scrolled away from its top, the frames drawn while its
// days are laid out in the background (the gaps between animation frames), and
// how far 40 wheel clicks and 10 PageDown presses, each a while after the one
// before, move the view meanwhile.
// Prints figures and ratios; asserts nothing.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> node chat.bench.mjs
//   (ZELVANTO_BENCH_SIZES=5000,20000,50000, ZELVANTO_BENCH_MEDIA=1, ZELVANTO_BENCH_HUGE=1 and
//   ZELVANTO_BENCH_LAYOUT=1 choose what runs; ZELVANTO_BENCH_LAYOUT=only runs nothing but the
//   frames and the input during the background layout, on the largest size)
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { back, importThroughDialog, launch, packArchive, run } from '../../desktop/tests/support/program.mjs';
import { chatOf, generator, words } from './chats.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;
const sizes = (process.env.ZELVANTO_BENCH_SIZES ?? '5000,20000,50000').split(',').map(Number);
const huge = (process.env.ZELVANTO_BENCH_HUGE ?? '1') !== '0';
const withMedia = (process.env.ZELVANTO_BENCH_MEDIA ?? '1') !== '0';
const layoutMode = process.env.ZELVANTO_BENCH_LAYOUT ?? '1';
const mediaCount = 5000;
const rounds = 3;
const timedSteps = 15;
// The web view draws at most 60 frames a second.
const frameInterval = 1000 / 60;
const hugeLength = 10 * 1024 * 1024;

// The same mix with many voice notes and videos, as a couple's chat has them: every third message a
// voice note, every tenth a video.
function mediaChatOf(count) {
  const { messages } = chatOf(count);
  const withFile = (message, fileName, kind) => ({ ...message, kind: 'media', text: '', attachment: { fileName, kind } });
  return {
    messages: messages.map((message, i) =>
      i % 10 === 5 ? withFile(message, 'video.webm', 'video') : i % 3 === 1 ? withFile(message, 'nota-de-voz.ogg', 'audio') : message),
  };
}

// 10 MB in one message: words with a line break after every 60 of them, or one link without any blank.
// A system line holds the words.
function hugeText(kind) {
  const random = generator(11);
  const parts = [];
  let length = 0;
  if (kind === 'link') {
    parts.push('https://example.org/');
    const letters = 'abcdefghijklmnopqrstuvwxyz0123456789-_/.%';
    while (length < hugeLength) {
      const piece = Array.from({ length: 64 }, () => letters[Math.floor(random() * letters.length)]).join('');
      parts.push(piece);
      length += piece.length;
    }
    return parts.join('');
  }
  for (let n = 1; length < hugeLength; n++) {
    const word = words[Math.floor(random() * words.length)];
    parts.push(word, n % 60 === 0 ? '\n' : ' ');
    length += word.length + 1;
  }
  return parts.join('');
}

function hugeChat(kind) {
  const messages = [
    { id: 1, ts: '2024-03-09T10:00:00', sender: 'Ana', kind: 'text', text: 'Te mando todo el texto' },
    kind === 'system'
      ? { id: 2, ts: '2024-03-09T10:01:00', sender: null, kind: 'system', text: hugeText('text') }
      : { id: 2, ts: '2024-03-09T10:01:00', sender: 'Luis', kind: 'text', text: hugeText(kind) },
    { id: 3, ts: '2024-03-09T10:02:00', sender: 'Ana', kind: 'text', text: 'Llegó entero' },
  ];
  return { messages };
}

// A script run in the page with a callback as its last argument; a large chat may keep the page busy
// for longer than the harness waits by default.
let app;
// WebKitWebDriver now and then fails to read a script's answer under load; such a run is repeated once.
const runAsync = (script, args = []) => {
  const once = () => app.driver.request('POST', app.route('/execute/async'), { script, args }, 600_000);
  return once().catch((error) => {
    if (!String(error.message).includes('Could not parse script result')) throw error;
    return once();
  });
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The first and the third quartile, as "a-b" in whole milliseconds.
const middleHalf = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${sorted[Math.floor(sorted.length / 4)].toFixed(0)}-${sorted[Math.floor((3 * sorted.length) / 4)].toFixed(0)}`;
};

const entryButton = (title) => `const button = [...document.querySelectorAll('.zv-body li button:first-child')]
  .find((b) => b.querySelector('strong').textContent === ${JSON.stringify(title)});`;

// On the open chat: the search bar, one keystroke that completes a query, then steps to the next hit.
async function measureSearch(app) {
  await app.click('.chat-header .header-actions .hbtn:nth-child(1)');
  await app.waitFor("return document.querySelector('.searchbar input') !== null");
  // The first query pays for the search forms of every message: type once to build them.
  const type = (text) => runAsync(`const done = arguments[1];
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
  // That query's frames are drawn before the measured ones start: the first flash in a web process
  // takes the web view 60-190 ms more than any later one, and the next keystroke would wait for it.
  await runAsync('setTimeout(arguments[0], 1500)');
  const keystrokes = [];
  for (const query of ['llam', 'lluv', 'cerr', 'foto']) keystrokes.push(await type(query));
  // The flash has started once its animation has begun and that frame is done. A press lands at any
  // point of the web view's frame clock and either catches its next frame or waits for the one
  // after, so the figures are the median of many steps at points spread over one frame's interval:
  // 1.5 s is a whole number of frames, and pauses of that alone would press at about the same point
  // every time, a matter of luck for the whole run. Each pause is longer by a share of the interval.
  const pause = () => runAsync('setTimeout(arguments[1], arguments[0])', [1500 + frameInterval / timedSteps]);
  const steps = [];
  for (let i = 0; i < timedSteps; i++) {
    await pause();
    steps.push(await runAsync(`const done = arguments[0];
      const next = document.querySelectorAll('.searchbar .search-nav')[1];
      const started = (event) => {
        if (event.animationName !== 'flashhit') return;
        document.removeEventListener('animationstart', started);
        setTimeout(() => done(performance.now() - t0));
      };
      document.addEventListener('animationstart', started);
      const t0 = performance.now();
      next.click();`));
  }
  // The web view's own floor for a step, timed the same way: after the same pauses, one attribute
  // changed on the page and the frame that follows done. The next frame comes up to a frame's
  // interval after any change, and a whole one once the web view has stopped drawing frames.
  const frames = [];
  for (let i = 0; i < timedSteps; i++) {
    await pause();
    frames.push(await runAsync(`const done = arguments[0];
      const t0 = performance.now();
      document.querySelector('.search-count').dataset.benchFrame = String(t0);
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0)));`));
  }
  await app.click('.searchbar .search-close');
  return { keystroke: median(keystrokes), step: median(steps), steps: middleHalf(steps), frame: median(frames), frames: middleHalf(frames) };
}

// Opens the chat and scrolls it to 60 % at once, away from its top; gives the number of days still
// waiting. Then the gaps between animation frames are recorded until every day is laid out.
const openAwayFromTop = (title) =>
  runAsync(`const done = arguments[0];
    ${entryButton(title)}
    button.click();
    (function wait() {
      if (!document.querySelector('.chat-body .messages')?.childElementCount) return requestAnimationFrame(wait);
      requestAnimationFrame(() => setTimeout(() => {
        const area = document.querySelector('.chat-body');
        area.scrollTop = area.scrollHeight * 0.6;
        const gaps = [];
        window.__benchGaps = gaps;
        delete window.__benchLaidAt;
        let last = performance.now();
        (function frame(now) {
          gaps.push(now - last);
          last = now;
          if (document.querySelector('.chat-body .day:not(.laid)') !== null) requestAnimationFrame(frame);
          else window.__benchLaidAt = now;
        })(last);
        done(document.querySelectorAll('.chat-body .day:not(.laid)').length);
      }));
    })();`);

const waitLaid = () => app.waitFor('return window.__benchLaidAt !== undefined', { timeout: 600_000 });

// The first row drawn in the view, once there is one, and where it is relative to the view's top:
// how far input moved it.
const markMiddle = () =>
  runAsync(`const done = arguments[0];
    (function look() {
      const view = document.querySelector('.chat-body').getBoundingClientRect();
      window.__benchMark = [...document.querySelectorAll('.chat-body .day.laid > *')].find((row) => {
        const box = row.getBoundingClientRect();
        return box.top > view.top + 40 && box.bottom < view.bottom;
      });
      if (window.__benchMark) done(window.__benchMark.getBoundingClientRect().top);
      else setTimeout(look, 50);
    })();`);
const markTop = 'return window.__benchMark.getBoundingClientRect().top';

// The frames while the days are laid out, nothing touched; then, opened again, how far wheel clicks
// and PageDown presses over the message area move what is in the view while the layout still runs.
async function measureDuringLayout(app, title) {
  const waiting = await openAwayFromTop(title);
  await waitLaid();
  const gaps = (await app.execute('return window.__benchGaps')).slice(1);
  await back(app);
  const sorted = [...gaps].sort((a, b) => a - b);
  const frames = { waiting, frameCount: gaps.length, seconds: gaps.reduce((a, b) => a + b, 0) / 1000,
    median: median(gaps), p95: sorted[Math.floor(sorted.length * 0.95)] };
  console.error(`# frames during the layout: ${JSON.stringify(frames)}`);

  const xdotool = (...args) => run('xdotool', args, { env: app.env });
  const window = (await xdotool('search', '--onlyvisible', '--name', '^ZelvantoChat$')).stdout.trim().split('\n')[0];
  // Opened again, one input given `times` times a while apart (as a reader scrolls, not in one
  // sweep); how far it moved the view, and whether the layout still ran at the end.
  const moveBy = async (times, delay, give) => {
    await openAwayFromTop(title);
    await xdotool('windowfocus', '--sync', window);
    const top = await markMiddle();
    for (let i = 0; i < times; i++) {
      await give();
      await sleep(delay);
    }
    await sleep(500);
    const moved = top - (await app.execute(markTop));
    const during = await app.execute('return window.__benchLaidAt === undefined');
    await waitLaid();
    await back(app);
    return [moved, during];
  };
  const middle = "const box = document.querySelector('.chat-body').getBoundingClientRect(); return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];";
  const [wheel, wheelDuring] = await moveBy(40, 300, async () => {
    const [x, y] = await app.execute(middle);
    await xdotool('mousemove', '--window', window, String(x), String(y), 'click', '5');
  });
  console.error(`# wheel: ${wheel} px, during the layout: ${wheelDuring}`);
  // A click on the message area gives the keys to it: beside an incoming bubble, where nothing opens.
  const [pageDown, keysDuring] = await moveBy(10, 500, async () => {
    const spot = await app.execute(`const view = document.querySelector('.chat-body').getBoundingClientRect();
      const row = [...document.querySelectorAll('.chat-body .day.laid > :is(.row.in, .date-sep)')].find((r) => { const box = r.getBoundingClientRect(); return box.top > view.top + 40 && box.bottom < view.bottom && !r.querySelector('img'); });
      const box = row.getBoundingClientRect();
      return [Math.round(box.right - 8), Math.round((box.top + box.bottom) / 2)];`);
    await xdotool('mousemove', '--window', window, String(spot[0]), String(spot[1]), 'click', '1');
    await xdotool('key', '--window', window, 'Next');
  });
  return { ...frames, wheel, wheelDuring, pageDown, keysDuring };
}

// The markup of the list as the page drew it, kept in the page for the floors.
const keepMarkup = "window.__benchMarkup = document.querySelector('.chat-body .messages').outerHTML; return true";

// The kept markup set by one innerHTML into the same window, the page hidden: without any stylesheet,
// or with the stylesheet inside the chat's own column. Timed like the page: to the first painted frame.
function measureFloor(app, styled) {
  return runAsync(`const done = arguments[1];
    const styled = arguments[0];
    const root = document.getElementById('app');
    const sheets = [...document.styleSheets];
    root.style.display = 'none';
    if (!styled) sheets.forEach((sheet) => { sheet.disabled = true; });
    const host = document.createElement('div');
    document.body.append(host);
    requestAnimationFrame(() => setTimeout(() => {
      const t0 = performance.now();
      host.innerHTML = styled ? '<div class="chat"><main class="chat-body">' + window.__benchMarkup + '</main></div>'
        : window.__benchMarkup;
      requestAnimationFrame(() => setTimeout(() => {
        const time = performance.now() - t0;
        host.remove();
        sheets.forEach((sheet) => { sheet.disabled = false; });
        root.style.display = '';
        requestAnimationFrame(() => requestAnimationFrame(() => done(time)));
      }));
    }));`, [styled]);
}

async function measure(app, title, withFloors) {
  const firstPaint = await runAsync(`const done = arguments[0];
    ${entryButton(title)}
    const t0 = performance.now();
    window.__benchOpened = t0;
    button.click();
    (function wait() {
      if (document.querySelector('.chat-body .messages')?.childElementCount) {
        requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0)));
      } else requestAnimationFrame(wait);
    })();`);
  const scroll = await runAsync(`const done = arguments[0];
    const body = document.querySelector('.chat-body');
    const t0 = performance.now();
    let left = 10;
    (function step() {
      if (left-- === 0) return done(performance.now() - t0);
      body.scrollTop += body.clientHeight;
      requestAnimationFrame(() => requestAnimationFrame(step));
    })();`);
  // The press to the last day laid out in the background.
  const laid = await runAsync(`const done = arguments[0];
    (function wait() {
      if (document.querySelector('.chat-body .day:not(.laid)') === null) done(performance.now() - window.__benchOpened);
      else setTimeout(wait, 20);
    })();`);
  if (withFloors) await app.execute(keepMarkup);
  await back(app);
  if (!withFloors) return { firstPaint, scroll, laid };
  const bare = await measureFloor(app, false);
  const styled = await measureFloor(app, true);
  await app.execute('delete window.__benchMarkup');
  return { firstPaint, scroll, laid, bare, styled };
}

// The press on the entry to the chat answering a click: the search button pressed from a task
// queued at the first painted frame, and the search bar painted. Polled, since the page may be
// busy for longer than a script may run.
async function measureUsable(app, title) {
  await app.execute(`window.__benchUsable = null;
    ${entryButton(title)}
    const t0 = performance.now();
    button.click();
    (function wait() {
      if (!document.querySelector('.chat-body .messages')?.childElementCount) return requestAnimationFrame(wait);
      requestAnimationFrame(() => setTimeout(() => {
        document.querySelector('.chat-header .header-actions .hbtn').click();
        (function drawn() {
          if (document.querySelector('.searchbar') === null) return requestAnimationFrame(drawn);
          requestAnimationFrame(() => setTimeout(() => { window.__benchUsable = performance.now() - t0; }));
        })();
      }));
    })();`);
  const time = await app.waitFor('return window.__benchUsable', { timeout: 600_000 });
  await app.click('.searchbar .search-close');
  await back(app);
  return time;
}

async function importArchive(app, home, title, chat) {
  const file = await packArchive({
    packTool,
    mediaScript,
    file: path.join(home, `${title.replaceAll(' ', '-')}.zelvanto`),
    manifest: { title, meSender: 'Ana', participants: ['Ana', 'Luis'] },
    chat,
  });
  await importThroughDialog(app, file);
  // A chat that freezes the page answers WebDriver only once it is drawn.
  await app.waitFor('return document.querySelector(".chat-body .messages") !== null', { timeout: 600_000 });
  await back(app);
}

const home = await mkdtemp(path.join(tmpdir(), 'zelvanto-chat-bench-'));
app = await launch(program, home);
try {
  // The largest chat may take longer to draw than WebDriver lets a script run by default.
  await app.driver.request('POST', app.route('/timeouts'), { script: 600_000 });
  const results = [];
  let search;
  let during;
  if (layoutMode === 'only') {
    const count = sizes.at(-1);
    const title = `Charla de ${count}`;
    await importArchive(app, home, title, chatOf(count));
    during = { count, ...(await measureDuringLayout(app, title)) };
  }
  for (const count of layoutMode === 'only' ? [] : sizes) {
    const title = `Charla de ${count}`;
    await importArchive(app, home, title, chatOf(count));
    const runs = [];
    for (let i = 0; i < rounds; i++) runs.push(await measure(app, title, true));
    const of = (key) => median(runs.map((run) => run[key]));
    results.push({ count, firstPaint: of('firstPaint'), scroll: of('scroll'), laid: of('laid'), bare: of('bare'), styled: of('styled') });
    if (count === sizes.at(-1)) {
      await app.execute(`${entryButton(title)} button.click();`);
      await app.waitFor("return document.querySelector('.chat-body .messages') !== null");
      await app.waitFor("return document.querySelector('.chat-body .day:not(.laid)') === null", { timeout: 600_000 });
      search = await measureSearch(app);
      await back(app);
      if (layoutMode !== '0') during = { count, ...(await measureDuringLayout(app, title)) };
    }
  }
  let media;
  if (withMedia && layoutMode !== 'only') {
    const title = `Charla con notas de voz de ${mediaCount}`;
    await importArchive(app, home, title, mediaChatOf(mediaCount));
    const runs = [];
    for (let i = 0; i < rounds; i++) runs.push(await measure(app, title, false));
    media = { firstPaint: median(runs.map((run) => run.firstPaint)), laid: median(runs.map((run) => run.laid)) };
  }
  const usable = [];
  if (huge && layoutMode !== 'only') {
    for (const kind of ['text', 'link', 'system']) {
      const title = `Un ${kind} de 10 MB`;
      await importArchive(app, home, title, hugeChat(kind));
      const times = [];
      for (let i = 0; i < rounds; i++) times.push(await measureUsable(app, title));
      usable.push({ kind, time: median(times) });
    }
  }

  const ms = (value, width) => value.toFixed(0).padStart(width);
  const ratio = (value, width) => value.toFixed(2).padStart(width);
  const printDuring = () => {
    if (!during) return;
    const { count, waiting, frameCount, seconds, median: mid, p95, wheel, wheelDuring, pageDown, keysDuring } = during;
    console.log(`background layout of ${count} messages, opened at 60 %: ${waiting} days waiting, ${frameCount} frames in ${seconds.toFixed(1)} s, ` +
      `frame median ${ms(mid, 0)} ms (goal <= 20 ms), 95th percentile ${ms(p95, 0)} ms (goal <= 50 ms)`);
    console.log(`meanwhile 40 wheel clicks moved the view ${ms(wheel, 0)} px${wheelDuring ? '' : ' (the layout had ended)'}, ` +
      `10 PageDown ${ms(pageDown, 0)} px${keysDuring ? '' : ' (the layout had ended)'}`);
  };
  if (layoutMode === 'only') printDuring();
  else {
    console.log(`median of ${rounds}; floors: the page's own list markup set by one innerHTML in the same window`);
    console.log('messages  first paint  bare floor  styled floor  page/bare  page/styled  scroll 10 screens  all laid out');
    console.log('              (ms)        (ms)         (ms)                                  (ms)              (ms)');
    for (const { count, firstPaint, bare, styled, scroll, laid } of results) {
      console.log(`${String(count).padStart(8)}  ${ms(firstPaint, 11)}  ${ms(bare, 10)}  ${ms(styled, 12)}  ` +
        `${ratio(firstPaint / bare, 9)}  ${ratio(firstPaint / styled, 11)}  ${ms(scroll, 17)}  ${ms(laid, 12)}`);
    }
    const [small, large] = [results[0], results.at(-1)];
    for (const { count, firstPaint, bare } of results.slice(1)) {
      console.log(`first paint ${count}: ${ratio(firstPaint / bare, 0)} x the bare floor (goal <= 1.0)`);
    }
    console.log(`ratio ${large.count}/${small.count} first paint: ${ratio(large.firstPaint / small.firstPaint, 0)} (goal <= 6)`);
    console.log(`ratio ${large.count}/${small.count} scroll: ${ratio(large.scroll / small.scroll, 0)}`);
    console.log(`search over ${large.count} messages: one keystroke ${ms(search.keystroke, 0)} ms (goal <= 50 ms), ` +
      `hit step to the flash's first frame ${ms(search.step, 0)} ms (goal <= 16 ms; median of ${timedSteps}, the middle half ${search.steps} ms)`);
    console.log(`the web view's first frame after a pause, one attribute changed: ${ms(search.frame, 0)} ms (the middle half ${search.frames} ms) ` +
      `(the floor of a hit step; the step is ${ms(search.step - search.frame, 0)} ms over it)`);
    if (media) {
      console.log(`${mediaCount} messages, one in 3 a voice note and one in 10 a video: first paint ${ms(media.firstPaint, 0)} ms, ` +
        `all laid out ${ms(media.laid, 0)} ms`);
    }
    for (const { kind, time } of usable) {
      console.log(`one message of 10 MB (${kind}): usable ${(time / 1000).toFixed(2)} s after the press (goal <= 3 s)`);
    }
    printDuring();
  }
} finally {
  await app.stop();
  await rm(home, { recursive: true, force: true });
}
