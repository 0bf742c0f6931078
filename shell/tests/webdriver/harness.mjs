// Drives the real program window for tests: starts a private X server
// (Xvfb) and WebKitGTK's WebDriver, opens a session that launches the
// automation build of the program, and talks to the page through WebDriver.
//
//   const app = await start({ program });
//   await app.waitForPage();
//   await app.waitFor("return document.body.innerText.trim().length > 0");
//   const answer = await app.invoke('app.name');   // { ok: true, value } or { ok: false, error }
//   await app.screenshot('shot.png');
//   await app.stop();
//
// Every run gets its own HOME and XDG folders under a temporary directory
// (pass `home` to reuse one across runs), so nothing of the user's is touched.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtemp, mkdir, readdir, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const W3C_ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// The archive id: 64-bit FNV-1a of the file's bytes, 16 lower-case hex digits.
export function archiveId(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, '0');
}

// Runs a program to its end and answers its standard output.
function run(program, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${program} ${args.join(' ')}: ${code} ${err}`))));
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function until(what, probe, { timeout = 30_000, interval = 100 } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${last ? `: ${last.message ?? last}` : ''}`);
    }
    await sleep(interval);
  }
}

// Starts Xvfb on a display it picks itself (-displayfd) and answers ":N".
async function startXvfb(env) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'], {
    env,
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let log = '';
  xvfb.stderr.on('data', (chunk) => (log += chunk));
  let number = '';
  const display = await new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve(`:${number.trim()}`);
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
  });
  return { xvfb, display };
}

function stopProcess(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const ended = once(child, 'exit');
  child.kill(signal);
  return Promise.race([ended, sleep(2000).then(() => child.kill('SIGKILL'))]);
}

class WebDriver {
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
  }

  async request(method, route, body, timeout = 60_000) {
    const response = await fetch(this.base + route, {
      method,
      signal: AbortSignal.timeout(timeout),
      headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      const { error, message } = reply.value ?? {};
      throw new Error(`WebDriver ${method} ${route}: ${error}: ${message}`);
    }
    return reply.value;
  }
}

// Removes a test's folder. The program's web processes can still be writing into it (the GL shader
// cache) for a moment after the program has ended, which makes a single pass fail with ENOTEMPTY.
export function removeTree(folder) {
  return rm(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

export class App {
  constructor({ home, env, xvfb, display, driver, driverProcess, sessionId, ownsHome, cores }) {
    Object.assign(this, { home, env, xvfb, display, driver, driverProcess, sessionId, ownsHome, cores });
    this.log = '';
  }

  route(suffix) {
    return `/session/${this.sessionId}${suffix}`;
  }

  // Runs `script` (a function body; arguments in `arguments`) in the page.
  execute(script, args = []) {
    return this.driver.request('POST', this.route('/execute/sync'), { script, args });
  }

  // Runs `script` with a callback as its last argument and answers what it is called with.
  executeAsync(script, args = []) {
    return this.driver.request('POST', this.route('/execute/async'), { script, args });
  }

  // Waits until the start page is loaded and the bridge is there; answers the page's address.
  waitForPage(timeout = 30_000) {
    return until(
      'the page',
      () =>
        this.execute(
          "return document.readyState === 'complete' && typeof window.__zelvanto === 'object' && location.href",
        ),
      { timeout },
    );
  }

  // Waits until `script` (a function body) answers something truthy in the page; answers that.
  waitFor(script, { timeout = 30_000, args = [] } = {}) {
    return until(`page condition ${script}`, () => this.execute(script, args), { timeout });
  }

  // Waits for the page's next two frames, so what was rendered has been painted.
  settle() {
    return this.executeAsync(`const done = arguments[0];
      requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  }

  // One call through the page's real bridge: { ok: true, value } or { ok: false, error }.
  invoke(command, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__zelvanto.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error, type: typeof error }));`,
      [command, args ?? {}],
    );
  }

  async findElement(css) {
    const found = await this.driver.request('POST', this.route('/element'), { using: 'css selector', value: css });
    return found[W3C_ELEMENT];
  }

  async click(css) {
    const element = await this.findElement(css);
    await this.driver.request('POST', this.route(`/element/${element}/click`), {});
  }

  async type(css, text) {
    const element = await this.findElement(css);
    await this.driver.request('POST', this.route(`/element/${element}/value`), { text });
  }

  async text(css) {
    const element = await this.findElement(css);
    return this.driver.request('GET', this.route(`/element/${element}/text`));
  }

  // The page's own confirmation box (window.confirm): its text, and answering it yes or no.
  alertText() {
    return this.driver.request('GET', this.route('/alert/text'));
  }

  answerAlert(yes) {
    return this.driver.request('POST', this.route(yes ? '/alert/accept' : '/alert/dismiss'), {});
  }

  // Chooses `file` in the native file-open dialog once it shows: the dialog is the second window on
  // the screen; its location field takes the typed path and Return accepts it, as a user would do.
  // Answers true once the dialog has closed on the choice. A dialog that is still open after that
  // (a key that reached it before it took the focus, a completion list that took the Return) is
  // cancelled with Escape and answered false, so the caller can open it again. A higher `patience`
  // waits that many times longer between the keys, for a machine too busy for the first pace.
  async chooseInOpenDialog(file, { patience = 1 } = {}) {
    const xdotool = (...args) => run('xdotool', args, this.env);
    const dialog = await this.openDialogWindow();
    await xdotool('windowfocus', '--sync', dialog);
    // Keys sent before GTK has taken the focus are lost; a busy machine can take a while.
    await until('the open dialog to take the focus', async () => (await xdotool('getwindowfocus')).trim() === dialog, {
      timeout: 5_000,
    }).catch(() => {});
    await sleep(300 * patience);
    await xdotool('key', '--clearmodifiers', 'ctrl+l');
    await sleep(300 * patience);
    await xdotool('type', '--delay', String(2 * patience), file);
    await sleep(300 * patience);
    await xdotool('key', 'Return');
    const closed = await until('the dialog to close', async () => (await this.visibleWindows()).length === 1, {
      timeout: 10_000,
    }).catch(() => false);
    if (closed) return true;
    await this.cancelOpenDialog(dialog);
    return false;
  }

  // The X window of the native file-open dialog once it shows: the second window on the screen.
  openDialogWindow() {
    return until('the open dialog', async () => {
      const windows = await this.visibleWindows();
      return windows.length > 1 ? windows.at(-1) : null;
    });
  }

  // Cancels the dialog `dialog` with Escape, again until it has gone.
  async cancelOpenDialog(dialog) {
    const xdotool = (...args) => run('xdotool', args, this.env);
    await until('the dialog to cancel', async () => {
      if ((await this.visibleWindows()).length === 1) return true;
      await xdotool('windowfocus', '--sync', dialog).catch(() => {});
      await xdotool('key', 'Escape');
      await sleep(500);
      return false;
    });
  }

  async visibleWindows() {
    return (await run('xdotool', ['search', '--onlyvisible', '--name', '.'], this.env)).split('\n').filter(Boolean);
  }

  // Writes a PNG of the window's page to `file`.
  async screenshot(file) {
    const base64 = await this.driver.request('GET', this.route('/screenshot'));
    await mkdir(path.dirname(file), { recursive: true });
    await writeFile(file, Buffer.from(base64, 'base64'));
    return file;
  }

  // Writes a PNG of the whole X screen (window frame and any dialog included).
  async screenshotScreen(file) {
    await mkdir(path.dirname(file), { recursive: true });
    const grab = spawn('import', ['-window', 'root', file], { env: this.env, stdio: 'ignore' });
    const [code] = await once(grab, 'exit');
    if (code !== 0) throw new Error(`import failed (${code})`);
    return file;
  }

  // Prints where each process that crashed during the run stood, from its core and gdb (when the
  // machine has it), and removes the cores.
  async tellCrashes() {
    if (!this.cores) return;
    const found = (await readdir(this.cores).catch(() => [])).filter((name) => name.startsWith('core'));
    for (const name of found) {
      const core = path.join(this.cores, name);
      const gdb = (args) => run('gdb', ['-batch', '-nx', ...args], this.env).catch((error) => `gdb: ${error.message}`);
      const generated = /Core was generated by `([^ '`]+)/.exec(await gdb(['-c', core]))?.[1];
      // The signal and the stack of the thread that took it.
      const trace = generated ? await gdb(['-ex', 'bt 40', generated, core]) : '';
      const told = trace.split('\n').filter((line) => !/^\[New LWP|^warning:/.test(line));
      process.stderr.write(`# a process crashed during the run (${name}${generated ? `, ${generated}` : ''}):\n${told.join('\n')}\n`);
    }
    await rm(this.cores, { recursive: true, force: true });
  }

  // Ends the session (the program with it), the driver and the X server.
  async stop({ keepHome = false } = {}) {
    if (this.sessionId) {
      await this.driver.request('DELETE', this.route('')).catch(() => {});
      this.sessionId = null;
    }
    await stopProcess(this.driverProcess);
    await stopProcess(this.xvfb);
    // Without a session bus, GTK and WebKit warn about it again and again: those lines say nothing.
    const printed = this.log.split('\n').filter((line) => line.trim() && !line.includes('dbus-launch'));
    if (printed.length > 0) process.stderr.write(`# what the program and its driver printed:\n${printed.slice(-80).join('\n')}\n`);
    await this.tellCrashes();
    if (this.ownsHome && !keepHome) await removeTree(this.home);
  }
}

// Starts the automation build `program` in a fresh X server under WebDriver.
// `sessionTimeout` bounds the wait for the program to take the session.
export async function start({ program, home, args = ['--automation'], timeout = 30_000, sessionTimeout = 60_000 }) {
  const ownsHome = !home;
  home ??= await mkdtemp(path.join(tmpdir(), 'zelvanto-window-'));
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    LANG: 'C.UTF-8',
    NO_AT_BRIDGE: '1',
  };
  for (const dir of ['data', 'cache', 'config', 'runtime']) await mkdir(path.join(home, dir), { recursive: true, mode: 0o700 });

  const { xvfb, display } = await startXvfb(env);
  env.DISPLAY = display;
  const port = await freePort();
  // The driver, and the program it starts, run in a folder of their own with core dumps allowed, so
  // that a crash leaves its core there for `stop` to tell where it happened.
  const cores = await mkdtemp(path.join(tmpdir(), 'zelvanto-cores-'));
  const driverProcess = spawn('sh', ['-c', 'ulimit -c unlimited 2>/dev/null; exec WebKitWebDriver "$1"', 'sh', `--port=${port}`], {
    env,
    cwd: cores,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const driver = new WebDriver(port);
  const app = new App({ home, env, xvfb, display, driver, driverProcess, sessionId: null, ownsHome, cores });
  // The driver's standard error carries the program's own (a crash of the program or of its web
  // process shows there); `stop` prints it, so a failed run on another machine says what happened.
  driverProcess.stderr.on('data', (chunk) => (app.log += chunk));
  try {
    await until('WebKitWebDriver', () => driver.request('GET', '/status').then((status) => status.ready), { timeout });
    const session = await driver.request(
      'POST',
      '/session',
      { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args } } } },
      sessionTimeout,
    );
    app.sessionId = session.sessionId;
    return app;
  } catch (error) {
    await app.stop();
    throw new Error(`${error.message}${app.log ? `\nWebKitWebDriver: ${app.log}` : ''}`, { cause: error });
  }
}
