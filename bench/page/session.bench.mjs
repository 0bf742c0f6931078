// A whole session with long chats in the real web view (WebKitGTK through WebDriver): chats of 5k,
// 20k and 50k messages are opened, laid out and left with the back button, then the 100k chat is
// opened and, once its background layout has finished, used for a while: the view still, paging
// with PageDown and PageUp, date jumps, search steps, still again. Every animation frame of the
// page is recorded (a requestAnimationFrame loop storing its timestamps, read at the end), and the
// run prints the largest gaps between frames, how many exceed 150 ms, the median and the 95th
// percentile frame, each phase's worst gap, and the web process's memory (resident set of the
// program's WebKitWebProcess children, from /proc) with the chat open and on the home screen after
// it, with the chat.json sizes. Prints figures; asserts nothing.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> node session.bench.mjs
//   ZELVANTO_SESSION_SECONDS=180 (the time used on the last chat),
//   ZELVANTO_SESSION_SIZES=5000,20000,50000,100000 (the chats, in order; the last is the one used)
import { mkdtemp, readFile, readdir, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { back, importThroughDialog, launch, packArchive, run } from '../../desktop/tests/support/program.mjs';
import { chatOf, words } from './chats.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;
const seconds = Number(process.env.ZELVANTO_SESSION_SECONDS ?? '180');
const sizes = (process.env.ZELVANTO_SESSION_SIZES ?? '5000,20000,50000,100000').split(',').map(Number);
const gapLimitMs = 150;
// Long enough for the largest chat's background layout on a busy machine.
const layoutTimeoutMs = 15 * 60_000;
// Room for 3 minutes at 60 frames a second, many times over.
const frameSlots = 1 << 18;

const title = (count) => `Charla de ${count}`;

// The chat on screen, with every day block laid out: the page marks a day laid out with the class
// `laid` once its background layout has reached it (a chat without day blocks is laid out at once).
const laidOut = `const list = document.querySelector('.chat-body .messages');
  return list !== null && document.querySelector('.chat-body .day:not(.laid)') === null`;

// The processes below `pid` (its children, theirs, ...), with their names.
async function descendants(pid) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const text = await readFile(`/proc/${name}/stat`, 'utf8').catch(() => null);
    if (text === null) continue;
    const close = text.lastIndexOf(')');
    const comm = text.slice(text.indexOf('(') + 1, close);
    const fields = text.slice(close + 2).split(' ');
    parents.set(Number(name), { ppid: Number(fields[1]), comm, cpu: (Number(fields[11]) + Number(fields[12])) / 100 });
  }
  const found = [];
  const walk = (parent) => {
    for (const [child, info] of parents) {
      if (info.ppid !== parent) continue;
      found.push({ pid: child, ...info });
      walk(child);
    }
  };
  walk(pid);
  return found;
}

// The web processes of the program (the kernel cuts names at 15 characters): pid, resident set in
// MB, CPU seconds so far; the largest first.
async function webProcesses(app) {
  const found = (await descendants(app.driverProcess.pid)).filter(({ comm }) => comm.startsWith('WebKitWebProces'));
  const measured = [];
  for (const { pid, cpu } of found) {
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    const kb = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    measured.push({ pid, rssMb: kb / 1024, cpu });
  }
  return measured.sort((a, b) => b.rssMb - a.rssMb);
}

const describeMemory = (processes) =>
  processes.map(({ pid, rssMb }) => `${rssMb.toFixed(0)} MB (pid ${pid})`).join(', ') || 'no web process found';

// A script with a callback as its last argument; the page may be busy for a long while.
const runAsync = (app, script, args = []) => app.driver.request('POST', app.route('/execute/async'), { script, args }, 600_000);

async function importChat(app, home, count) {
  const chat = chatOf(count);
  const text = JSON.stringify(chat);
  const file = await packArchive({
    packTool,
    mediaScript,
    file: path.join(home, `${title(count).replaceAll(' ', '-')}.zelvanto`),
    manifest: { title: title(count), meSender: 'Ana', participants: ['Ana', 'Luis'] },
    chat,
  });
  const t0 = Date.now();
  await importThroughDialog(app, file, 'return document.querySelector(".chat-body .messages") !== null');
  await app.waitFor(laidOut, { timeout: layoutTimeoutMs });
  return { count, chatBytes: Buffer.byteLength(text), archiveBytes: (await stat(file)).size, laidS: (Date.now() - t0) / 1000 };
}

// Starts the frame recorder: every animation frame's timestamp, and the phases as they begin.
const startRecorder = `window.__frames = new Float64Array(${frameSlots});
  window.__frameCount = 0;
  window.__phases = [];
  (function tick(time) {
    if (window.__frameCount < window.__frames.length) window.__frames[window.__frameCount++] = time;
    requestAnimationFrame(tick);
  })(performance.now());
  return true`;

const markPhase = (app, name) => app.execute('window.__phases.push([performance.now(), arguments[0]]); return true', [name]);

// What the recorder saw, summed up in the page: the gaps between frames (with where they started and
// in which phase), the median and the 95th percentile frame.
const readRecorder = `const frames = window.__frames.subarray(0, window.__frameCount);
  const phases = window.__phases;
  const phaseAt = (time) => { let name = 'before'; for (const [at, phase] of phases) if (at <= time) name = phase; return name; };
  const gaps = [];
  for (let i = 1; i < frames.length; i++) gaps.push({ ms: frames[i] - frames[i - 1], at: frames[i - 1] });
  const sorted = gaps.map((gap) => gap.ms).sort((a, b) => a - b);
  const quantile = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  const start = frames[0] ?? 0;
  const largest = [...gaps].sort((a, b) => b.ms - a.ms).slice(0, 12)
    .map(({ ms, at }) => ({ ms, atS: (at - start) / 1000, phase: phaseAt(at) }));
  const byPhase = {};
  for (const { ms, at } of gaps) {
    const phase = phaseAt(at);
    const entry = (byPhase[phase] ??= { frames: 0, worst: 0, over: 0 });
    entry.frames++;
    entry.worst = Math.max(entry.worst, ms);
    if (ms > ${gapLimitMs}) entry.over++;
  }
  return { frames: frames.length, spanS: (frames.at(-1) - start) / 1000, median: quantile(0.5), p95: quantile(0.95),
    over: sorted.filter((ms) => ms > ${gapLimitMs}).length, largest, byPhase, order: phases.map(([, name]) => name) };`;

// Presses a key in the program's window as the user does (the X server delivers it to the focused
// web view), so that the web view's own smooth scroll runs.
const press = (app, key) => run('xdotool', ['key', key], { env: app.env });

async function paging(app, until) {
  // A click on the list puts the keys' target in the message area; a date separator is inert.
  await app.click('.chat-body .date-sep');
  const scrollTop = () => app.execute("return document.querySelector('.chat-body').scrollTop");
  let down = true;
  let presses = 0;
  let farthest = 0;
  const from = await scrollTop();
  while (Date.now() < until) {
    await press(app, down ? 'Next' : 'Prior');
    // Some 25 screens down, then some 25 up: the web view pages by most of a screen each time.
    if (++presses % 25 === 0) {
      down = !down;
      farthest = Math.max(farthest, Math.abs((await scrollTop()) - from));
    }
    await sleep(400);
  }
  farthest = Math.max(farthest, Math.abs((await scrollTop()) - from));
  return { presses, farthest };
}

async function jumps(app, until) {
  let made = 0;
  while (Date.now() < until) {
    await app.click('.chat-header .header-actions .hbtn:nth-child(2)');
    await app.waitFor("return document.querySelectorAll('.datenav-month').length > 0");
    // Months spread over the chat: the first, the last, the middle, ...
    const count = await app.execute("return document.querySelectorAll('.datenav-month').length");
    const index = [0, count - 1, Math.floor(count / 2), Math.floor(count / 4), Math.floor((3 * count) / 4)][made % 5];
    await app.execute("document.querySelectorAll('.datenav-month')[arguments[0]].click(); return true", [index]);
    made++;
    await sleep(3000);
  }
  return made;
}

async function searching(app, until) {
  await app.click('.chat-header .header-actions .hbtn:nth-child(1)');
  await app.waitFor("return document.querySelector('.searchbar input') !== null");
  let steps = 0;
  let query = 0;
  while (Date.now() < until) {
    // A new query every 8 steps, typed as one input event as a paste would make it.
    if (steps % 8 === 0) {
      await app.execute(`const input = document.querySelector('.searchbar input');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        return true`, [['llam', 'lluv', 'cerr', 'foto', 'trabajo', words[3]][query++ % 6]]);
      await sleep(1000);
    }
    await app.execute("document.querySelectorAll('.searchbar .search-nav')[1].click(); return true");
    steps++;
    await sleep(1500);
  }
  await app.click('.searchbar .search-close');
  return steps;
}

const home = await mkdtemp(path.join(tmpdir(), 'zelvanto-session-bench-'));
const app = await launch(program, home);
try {
  await app.driver.request('POST', app.route('/timeouts'), { script: 600_000 });
  const chats = [];
  for (const count of sizes) {
    chats.push(await importChat(app, home, count));
    if (count !== sizes.at(-1)) await back(app);
  }
  const big = sizes.at(-1);
  const openedMemory = await webProcesses(app);

  await app.execute(startRecorder);
  const share = (fraction) => Date.now() + fraction * seconds * 1000;
  const counts = {};
  await markPhase(app, 'still');
  await sleep(0.25 * seconds * 1000);
  await markPhase(app, 'paging');
  counts.paging = await paging(app, share(0.3));
  await markPhase(app, 'jumps');
  counts.jumps = await jumps(app, share(0.2));
  await markPhase(app, 'search');
  counts.search = await searching(app, share(0.15));
  await markPhase(app, 'still again');
  await sleep(0.1 * seconds * 1000);
  const recorded = await app.execute(readRecorder);
  const usedMemory = await webProcesses(app);

  await back(app);
  // The home screen once the chat's rendering has been let go and collected.
  await sleep(10_000);
  const homeMemory = await webProcesses(app);

  const ms = (value, width = 0) => value.toFixed(0).padStart(width);
  console.log('chats opened in this run (each laid out, then left with back; the last one stays):');
  console.log('messages  chat.json (MB)  archive (MB)  open to laid out (s)');
  for (const { count, chatBytes, archiveBytes, laidS } of chats) {
    console.log(`${String(count).padStart(8)}  ${(chatBytes / 1e6).toFixed(1).padStart(14)}  ${(archiveBytes / 1e6).toFixed(1).padStart(12)}  ${laidS.toFixed(1).padStart(20)}`);
  }
  console.log(`session on the ${big} chat: ${seconds} s (${counts.paging.presses} page keys moving the view up to ${ms(counts.paging.farthest)} px, ${counts.jumps} date jumps, ${counts.search} search steps)`);
  console.log(`frames recorded: ${recorded.frames} over ${recorded.spanS.toFixed(1)} s; median frame ${recorded.median.toFixed(1)} ms, ` +
    `95th percentile ${recorded.p95.toFixed(1)} ms`);
  console.log(`gaps over ${gapLimitMs} ms: ${recorded.over} (goal: 0)`);
  console.log('largest gaps:  ' + recorded.largest.map(({ ms: gap, atS, phase }) => `${ms(gap)} ms at ${atS.toFixed(1)} s (${phase})`).join(', '));
  console.log('phase         frames  worst gap (ms)  gaps over ' + gapLimitMs + ' ms');
  for (const phase of recorded.order) {
    const { frames, worst, over } = recorded.byPhase[phase] ?? { frames: 0, worst: 0, over: 0 };
    console.log(`${phase.padEnd(12)}  ${String(frames).padStart(6)}  ${ms(worst, 14)}  ${String(over).padStart(8)}`);
  }
  const cpu = (usedMemory[0]?.cpu ?? 0) - (openedMemory.find(({ pid }) => pid === usedMemory[0]?.pid)?.cpu ?? 0);
  console.log(`web process CPU during the session: ${cpu.toFixed(1)} s in ${seconds} s`);
  console.log(`web process memory, the ${big} chat laid out: ${describeMemory(openedMemory)}; after the session: ${describeMemory(usedMemory)}`);
  console.log(`web process memory on the home screen after it (10 s later): ${describeMemory(homeMemory)}`);
} finally {
  await app.stop();
  await rm(home, { recursive: true, force: true });
}
