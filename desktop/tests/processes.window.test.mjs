// The program's processes under Xvfb: a second start on the same library
// (without a session bus: it ends with its line and touches nothing; with
// one: the running window comes forward), and the page's own process killed
// under a running window (the home screen comes back with the library, and
// the entry opens again; a page that keeps dying is given up with a message).
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_SAMPLE_TOOL=<sample writer>
//   ZELVANTO_ARTIFACTS=<folder for screenshots> node --test processes.window.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { copyFile, mkdir, mkdtemp, readFile, readdir, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { archiveId, removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { launch, photoLoads, run } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const sampleTool = process.env.ZELVANTO_SAMPLE_TOOL;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();
const identifier = 'com.zelvantochat.desktop';

let root;
let app;
let archive;
const children = [];

// A home whose library already holds one keepsake, as an earlier run left it.
async function homeWithLibrary(name) {
  const home = path.join(root, name);
  const library = path.join(home, 'data', identifier, 'zelvantos');
  await mkdir(library, { recursive: true });
  for (const dir of ['cache', 'config', 'runtime']) await mkdir(path.join(home, dir), { recursive: true, mode: 0o700 });
  await writeFile(path.join(library, `${archive.id}.zelvanto`), archive.bytes);
  const entry = { id: archive.id, title: 'Muestra', file: `zelvantos/${archive.id}.zelvanto`, addedAt: '2026-01-02T03:04:05.678Z' };
  await writeFile(path.join(library, 'index.json'), JSON.stringify([entry]));
  return { home, library };
}

// The environment of the program with `home` as the user's home, on the test's X display.
function envFor(home, extra = {}) {
  const { env } = app;
  return {
    ...env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    ...extra,
  };
}

// Starts the program on its own (no WebDriver); `ended` answers its exit code and standard error.
function startProgram(env) {
  const child = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  children.push(child);
  let err = '';
  child.stderr.on('data', (chunk) => (err += chunk));
  const ended = once(child, 'exit').then(([code, signal]) => ({ code, signal, err }));
  return { child, ended };
}

async function until(what, probe, timeout = 30_000) {
  for (const deadline = Date.now() + timeout; ; await sleep(100)) {
    const value = await probe().catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

const xdotool = (env, ...args) => run('xdotool', args, { env }).then(({ stdout }) => stdout.split('\n').filter(Boolean));
// The visible top-level windows of process `pid` (a message box has no title).
const windowsOf = (pid) => xdotool(app.env, 'search', '--onlyvisible', '--pid', String(pid)).catch(() => []);

// A picture of the X window `window` as the screen shows it, in a PNG file.
let grabs = 0;
async function grab(window) {
  const file = path.join(root, `grab-${++grabs}.png`);
  await run('import', ['-window', window, file], { env: app.env });
  return file;
}

// How many pixels two pictures differ in (beyond a small fuzz for anti-aliasing).
async function differingPixels(a, b) {
  const compared = await run('compare', ['-metric', 'AE', '-fuzz', '5%', a, b, 'null:'], { env: app.env }).catch(
    (error) => error,
  );
  const count = Number.parseFloat(compared.stderr);
  return Number.isNaN(count) ? Number.POSITIVE_INFINITY : count;
}

// Waits until the window shows what `reference` shows.
const looksLike = (window, reference) =>
  until(`the window to look like ${path.basename(reference)}`, async () => (await differingPixels(await grab(window), reference)) < 200);

// A picture of the window once two grabs in a row agree.
async function settledGrab(window) {
  let last = await grab(window);
  return until('the window to stand still', async () => {
    await sleep(300);
    const next = await grab(window);
    const still = (await differingPixels(last, next)) === 0;
    last = next;
    return still && next;
  });
}

// Every process's parent and name, from /proc.
async function processes() {
  const table = [];
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = await readFile(`/proc/${name}/stat`, 'utf8').catch(() => null);
    if (!stat) continue;
    const close = stat.lastIndexOf(')');
    const fields = stat.slice(close + 2).split(' ');
    if (fields[0] === 'Z') continue;
    table.push({ pid: Number(name), comm: stat.slice(stat.indexOf('(') + 1, close), ppid: Number(fields[1]) });
  }
  return table;
}

// The web process of the program that the session's driver started: a descendant named WebKitWebProcess.
async function webProcess() {
  const table = await processes();
  const below = new Set([app.driverProcess.pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const { pid, ppid } of table) {
      if (below.has(ppid) && !below.has(pid)) {
        below.add(pid);
        grew = true;
      }
    }
  }
  return table.find(({ pid, comm }) => below.has(pid) && comm.startsWith('WebKitWebProces'))?.pid ?? null;
}

// Every file of `folder` with its bytes and modification time.
async function snapshot(folder) {
  const files = {};
  for (const name of (await readdir(folder)).sort()) {
    const file = path.join(folder, name);
    files[name] = { bytes: (await readFile(file)).toString('base64'), mtime: (await stat(file)).mtimeMs };
  }
  return files;
}

// The program that the session's driver started.
const programUnderDriver = async () =>
  (await processes()).find(({ ppid, comm }) => ppid === app.driverProcess.pid && comm.startsWith('zelvantochat'));

const onHomeWithEntry = "return document.querySelector('.zv-body li strong')?.textContent === 'Muestra'";
const chatShown = "return document.querySelector('.chat-header .name')?.textContent === 'Muestra'";

async function openEntry() {
  await app.waitFor(onHomeWithEntry);
  await app.click('.zv-body li button:first-child');
  await app.waitFor(chatShown);
}


let first;

before(async () => {
  assert.ok(program && sampleTool, 'ZELVANTO_PROGRAM and ZELVANTO_SAMPLE_TOOL must be set');
  root = await mkdtemp(path.join(tmpdir(), 'zelvanto-processes-test-'));
  const file = path.join(root, 'muestra.zelvanto');
  await run(sampleTool, [file, 'Muestra']);
  const bytes = await readFile(file);
  archive = { bytes, id: archiveId(bytes) };
  first = await homeWithLibrary('first');
  app = await launch(program, first.home);
  await openEntry();
});

after(async () => {
  for (const child of children) {
    // The bus runs in a process group of its own.
    const target = child.spawnargs[0] === program ? child.pid : -child.pid;
    if (child.exitCode === null && child.signalCode === null) process.kill(target, 'SIGKILL');
  }
  // Once its page has died the driver no longer ends the program with the session.
  const shell = app && (await programUnderDriver());
  if (shell) process.kill(shell.pid, 'SIGKILL');
  await app?.stop({ keepHome: true });
  if (root) await removeTree(root);
});

test('one program per library', async (t) => {
  await t.test('without a session bus a second start on the same library ends with its line and touches nothing', async () => {
    const before = await snapshot(first.library);
    const { ended } = startProgram(envFor(first.home));
    const { code, err } = await ended;
    assert.equal(code, 75, err);
    assert.match(err, /^ZelvantoChat is already running on .*\n$/m);
    assert.deepEqual(await snapshot(first.library), before);
    // The first one goes on as it was.
    assert.equal(await app.execute(chatShown), true);
    assert.equal(await photoLoads(app, archive.id), 'shown');
  });

  await t.test('a start with another home runs beside it', async () => {
    const other = await homeWithLibrary('other');
    const { child } = startProgram(envFor(other.home));
    await until('the other home\'s window', async () => (await windowsOf(child.pid)).length > 0);
    assert.equal(child.exitCode, null);
    child.kill('SIGTERM');
    await once(child, 'exit');
  });

  await t.test('with a session bus a second start brings the running window forward and ends', async () => {
    // A session bus of its own, in a process group of its own to end it whole.
    const bus = spawn('dbus-run-session', ['--', 'sh', '-c', 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec sleep 600'], {
      env: app.env,
      stdio: ['ignore', 'pipe', 'ignore'],
      detached: true,
    });
    children.push(bus);
    const [line] = await once(bus.stdout, 'data');
    bus.stdout.destroy();
    const withBus = await homeWithLibrary('with-bus');
    const env = envFor(withBus.home, { DBUS_SESSION_BUS_ADDRESS: line.toString().trim() });
    const running = startProgram(env);
    const [window] = await until('the window on the bus', () => windowsOf(running.child.pid).then((w) => w.length && w));
    // Out of sight: only being presented brings it back.
    await xdotool(env, 'windowunmap', '--sync', window);
    assert.deepEqual(await windowsOf(running.child.pid), []);

    const second = await startProgram(env).ended;
    assert.equal(second.code, 0, second.err);
    await until('the running window to be presented', async () => (await windowsOf(running.child.pid)).includes(window));
    assert.equal(running.child.exitCode, null);
    running.child.kill('SIGTERM');
    await running.ended;
    process.kill(-bus.pid, 'SIGTERM');
  });
});

// WebKit ends a WebDriver session when the page's process dies, so from the
// kill on the test looks at the screen and clicks with the X pointer, as a user would.
test('a killed page process', async (t) => {
  const shell = await programUnderDriver();
  assert.ok(shell, 'the program under the driver');
  const [window] = await windowsOf(shell.pid);
  const away = () => xdotool(app.env, 'mousemove', '--sync', '1010', '760');
  const clickEntry = async (at) => {
    await xdotool(app.env, 'mousemove', '--sync', String(at.x), String(at.y), 'click', '1');
    await away();
  };

  await t.test('brings back the home screen with the library, and the entry opens again', async () => {
    await app.click('.chat-header .back');
    await app.waitFor(onHomeWithEntry);
    await away();
    await app.settle();
    const home = await settledGrab(window);
    const geometry = Object.fromEntries(
      (await xdotool(app.env, 'getwindowgeometry', '--shell', window)).map((line) => line.split('=')),
    );
    const entry = await app.execute(`const box = document.querySelector('.zv-body li button:first-child').getBoundingClientRect();
      return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };`);
    const at = { x: entry.x + Number(geometry.X), y: entry.y + Number(geometry.Y) };
    await clickEntry(at);
    await app.waitFor(chatShown);
    await app.settle();
    const chat = await settledGrab(window);
    assert.ok((await differingPixels(home, chat)) > 10_000, 'the chat looks like the home screen');

    const victim = await until('the web process', webProcess);
    process.kill(victim, 'SIGKILL');
    await looksLike(window, home);
    await mkdir(artifacts, { recursive: true });
    await copyFile(await grab(window), path.join(artifacts, 'home-after-page-crash.png'));
    await clickEntry(at);
    await looksLike(window, chat);
    await copyFile(await grab(window), path.join(artifacts, 'chat-after-page-crash.png'));
  });

  await t.test('again and again is given up with a message instead of a loop', async () => {
    let victim = null;
    for (let crash = 1; (await windowsOf(shell.pid)).length < 2; crash += 1) {
      assert.ok(crash <= 2 * 3, 'still reloaded after many crashes in a row');
      const previous = victim;
      victim = await until('a new web process', async () => {
        const now = await webProcess();
        return now !== previous && now;
      });
      process.kill(victim, 'SIGKILL');
      await until('the page to be reloaded or given up', async () => {
        if ((await windowsOf(shell.pid)).length > 1) return true;
        const now = await webProcess();
        return now !== null && now !== victim;
      });
    }
    // The message box is up and no page process is started again.
    await sleep(2000);
    assert.equal(await webProcess(), null);
    await app.screenshotScreen(path.join(artifacts, 'page-given-up.png'));
  });
});
