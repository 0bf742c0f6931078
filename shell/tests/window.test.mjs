// The real program under Xvfb, driven through WebDriver: the page loads from
// the app origin, every granted command answers through the real bridge, and
// the window's rules (origin, navigation, new windows, storage) hold.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_SAMPLE_TOOL=<sample writer>
//   ZELVANTO_ARTIFACTS=<folder for screenshots> node --test window.test.mjs
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, open, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { archiveId, removeTree, start } from './webdriver/harness.mjs';

const run = promisify(execFile);
const program = process.env.ZELVANTO_PROGRAM;
const sampleTool = process.env.ZELVANTO_SAMPLE_TOOL;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();
const identifier = 'com.zelvantochat.desktop';

let home;
let app;
let samplePath;
let sampleBytes;
let appLocalData;

before(async () => {
  assert.ok(program && sampleTool, 'ZELVANTO_PROGRAM and ZELVANTO_SAMPLE_TOOL must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-window-test-'));
  samplePath = path.join(home, 'elsewhere', 'muestra.zelvanto');
  await run('mkdir', ['-p', path.dirname(samplePath)]);
  await run(sampleTool, [samplePath]);
  sampleBytes = await readFile(samplePath);
  appLocalData = path.join(home, 'data', identifier);
  app = await start({ program, home });
  await app.waitForPage();
});

after(async () => {
  await app?.stop();
  if (home) await removeTree(home);
});

test('the page comes from the app origin without a Content-Security-Policy header', async () => {
  assert.equal(await app.execute('return location.href'), 'zelvanto-app://localhost/index.html');
  const headers = await app.executeAsync(`const done = arguments[0];
    fetch('index.html').then((r) => done({ status: r.status, csp: r.headers.get('content-security-policy'),
      type: r.headers.get('content-type') }), (e) => done({ error: String(e) }));`);
  assert.deepEqual(headers, { status: 200, csp: null, type: 'text/html' });
  await app.waitFor('return document.body.innerText.trim().length > 0');
  await app.settle();
  await app.screenshot(path.join(artifacts, 'main-window.png'));
  await app.screenshotScreen(path.join(artifacts, 'main-window-screen.png'));
});

test('the window opens 800 by 600 with the compiled-in 32x32 icon', async () => {
  assert.deepEqual(await app.execute('return [window.innerWidth, window.innerHeight]'), [800, 600]);
  const { stdout: tree } = await run('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: app.display } });
  const id = tree.split('\n').find((line) => line.includes('"ZelvantoChat"'))?.trim().split(' ')[0];
  assert.ok(id, tree);
  const { stdout } = await run('xprop', ['-id', id, '-f', '_NET_WM_ICON', '32c', '=$0+', '_NET_WM_ICON'], {
    env: { ...process.env, DISPLAY: app.display },
  });
  const values = stdout.slice(stdout.indexOf('=') + 1).split(',').map((v) => Number(v.trim()));
  assert.deepEqual(values.slice(0, 2), [32, 32]);
  const argb = (x, y) => values[2 + y * 32 + x] >>> 0;
  assert.equal(argb(16, 16).toString(16), 'ffd9a86c', 'gold centre');
  assert.equal(argb(0, 0) >>> 24, 0, 'transparent corner');
});

test('application information', async () => {
  assert.deepEqual(await app.invoke('app.name'), { ok: true, value: 'ZelvantoChat' });
  assert.deepEqual(await app.invoke('app.version'), { ok: true, value: '0.1.0' });
  assert.deepEqual(await app.invoke('app.identifier'), { ok: true, value: identifier });
});

test('path service names the application-local-data folder and joins paths', async () => {
  assert.deepEqual(await app.invoke('path.resolve_directory', { directory: 'appLocalData' }), {
    ok: true,
    value: appLocalData,
  });
  assert.deepEqual(await app.invoke('path.join', { paths: [appLocalData, 'zelvantos/abc.zelvanto'] }), {
    ok: true,
    value: `${appLocalData}/zelvantos/abc.zelvanto`,
  });
});

test('file-system service works inside the application-local-data folder', async () => {
  const base = { baseDir: 'appLocalData' };
  const calls = [
    ['fs.mkdir', { path: 'zelvantos', recursive: true, ...base }, null],
    ['fs.exists', { path: 'zelvantos/index.json', ...base }, false],
    ['fs.write_text_file', { path: 'zelvantos/index.json', contents: '[{"id":"ñ"}]', ...base }, null],
    ['fs.exists', { path: 'zelvantos/index.json', ...base }, true],
    ['fs.read_text_file', { path: 'zelvantos/index.json', ...base }, '[{"id":"ñ"}]'],
    ['fs.copy_file', { fromPath: 'zelvantos/index.json', toPath: 'zelvantos/copy.json', fromPathBaseDir: 'appLocalData', toPathBaseDir: 'appLocalData' }, null],
    ['fs.read_text_file', { path: `${appLocalData}/zelvantos/copy.json` }, '[{"id":"ñ"}]'],
    ['fs.remove', { path: 'zelvantos/copy.json', ...base }, null],
    ['fs.exists', { path: 'zelvantos/copy.json', ...base }, false],
  ];
  for (const [command, args, value] of calls) {
    assert.deepEqual(await app.invoke(command, args), { ok: true, value }, `${command} ${JSON.stringify(args)}`);
  }
  assert.equal(await readFile(path.join(appLocalData, 'zelvantos', 'index.json'), 'utf8'), '[{"id":"ñ"}]');
});

// An archive's chat arrives as one answer of a few megabytes; answers that
// size, one after another, once brought the program down.
test('answers of several megabytes keep coming back whole', async () => {
  const text = 'ñandú 🐢 '.repeat(300_000);
  const base = { baseDir: 'appLocalData' };
  assert.equal((await app.invoke('fs.write_text_file', { path: 'big.txt', contents: text, ...base })).ok, true);
  for (let round = 0; round < 8; round++) {
    const length = await app.executeAsync(`const done = arguments[0];
      window.__zelvanto.invoke('fs.read_text_file', { path: 'big.txt', baseDir: 'appLocalData' })
        .then((value) => done(value.length), (error) => done('error: ' + error));`);
    assert.equal(length, text.length, `round ${round}`);
  }
  assert.equal((await app.invoke('fs.remove', { path: 'big.txt', ...base })).ok, true);
});

test('file-system service refuses paths outside its scope and names what is wrong', async () => {
  const refused = [
    ['fs.exists', { path: samplePath }],
    ['fs.read_text_file', { path: '../outside.txt', baseDir: 'appLocalData' }],
    ['fs.copy_file', { fromPath: samplePath, toPath: 'zelvantos/x.zelvanto', toPathBaseDir: 'appLocalData' }],
    ['fs.write_text_file', { path: 'zelvantos/x.json', baseDir: 'appLocalData' }],
    ['fs.exists', { path: 'relative/without/base' }],
  ];
  for (const [command, args] of refused) {
    const answer = await app.invoke(command, args);
    assert.equal(answer.ok, false, `${command} ${JSON.stringify(args)}`);
    assert.equal(answer.type, 'string');
    assert.ok(answer.error.length > 0);
  }
});

test('the bridge answers unknown and ungranted commands with the shell’s texts', async () => {
  assert.deepEqual(await app.invoke('no_such_command', {}), {
    ok: false,
    error: 'command no_such_command not found',
    type: 'string',
  });
  // A NUL byte is part of the name: nothing answers to a name cut short at it.
  assert.deepEqual(await app.invoke('open_zelvanto\u0000x', { data: [0, 255] }), {
    ok: false,
    error: 'command open_zelvanto\u0000x not found',
    type: 'string',
  });
  assert.deepEqual(await app.invoke('dialog.message', {}), {
    ok: false,
    error: 'dialog.message not allowed',
    type: 'string',
  });
  assert.deepEqual(await app.invoke('dialog.open', { multiple: 'yes' }), {
    ok: false,
    error: 'invalid args for command dialog.open: `multiple` must be a boolean',
    type: 'string',
  });
});

test('backend commands open, serve and close an archive', async () => {
  const id = archiveId(sampleBytes);
  const opened = await app.invoke('open_zelvanto_path', { path: samplePath });
  assert.equal(opened.ok, true, JSON.stringify(opened));
  assert.equal(opened.value.id, id);
  assert.deepEqual(opened.value.media, ['note.txt', 'photo.png']);
  assert.equal(opened.value.manifest.title, 'Muestra');

  const photo = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const load = (src) => new Promise((resolve) => { const img = new Image();
      img.onload = () => resolve(img.naturalWidth); img.onerror = () => resolve('error'); img.src = src; });
    Promise.all([load(arguments[0]), load(arguments[1])]).then(done);`, [
    `zelvanto://localhost/${id}/photo.png`,
    `zelvanto://localhost/${id}/missing.png`,
  ]);
  assert.deepEqual(photo, [2, 'error']);

  const fromBytes = await app.invoke('open_zelvanto', { data: [...sampleBytes] });
  assert.equal(fromBytes.ok, true);
  assert.equal(fromBytes.value.id, id);

  assert.deepEqual(await app.invoke('close_zelvanto', { id }), { ok: true, value: null });
  const bad = await app.invoke('open_zelvanto', { data: [1, 2, 3] });
  assert.equal(bad.ok, false);
  assert.equal(bad.type, 'string');
});

test('a frame of another origin reaches neither the bridge nor the handler', async () => {
  const seen = await app.executeAsync(`const done = arguments[0];
    window.addEventListener('message', (e) => done(e.data), { once: true });
    const frame = document.createElement('iframe');
    frame.sandbox = 'allow-scripts';
    frame.srcdoc = '<script>let parentBridge; try { parentBridge = typeof parent.__zelvanto; } catch (e) { parentBridge = "blocked"; }' +
      'parent.postMessage({ bridge: typeof window.__zelvanto, handler: typeof window.webkit?.messageHandlers?.zelvanto,' +
      ' parentBridge, origin: location.origin }, "*");<\\/script>';
    document.body.append(frame);`);
  assert.deepEqual(seen, { bridge: 'undefined', handler: 'undefined', parentBridge: 'blocked', origin: 'null' });
  // Not even the page itself can post to the handler past the relay.
  assert.equal(await app.execute('return typeof window.webkit?.messageHandlers?.zelvanto'), 'undefined');
});

test('the main window never leaves the app origin', async () => {
  await app.execute("location.href = 'https://example.invalid/elsewhere'");
  await sleep(500);
  await app.execute("location.href = 'file:///etc/hostname'");
  await sleep(500);
  assert.equal(await app.execute('return location.href'), 'zelvanto-app://localhost/index.html');
  assert.deepEqual(await app.invoke('app.name'), { ok: true, value: 'ZelvantoChat' });
});

test('the main frame cannot be sent to an inline document either', async () => {
  await app.execute('window.stayedHere = true');
  for (const target of ['about:blank', 'about:srcdoc']) {
    await app.execute(`location.href = '${target}'`);
    await sleep(300);
    await app.waitFor("return location.href === 'zelvanto-app://localhost/index.html' && document.readyState === 'complete'");
    assert.deepEqual(await app.invoke('app.name'), { ok: true, value: 'ZelvantoChat' }, `after ${target}`);
  }
  // Brought back as it was (from the back-forward cache), not reloaded.
  assert.equal(await app.execute('return window.stayedHere === true'), true);
});

test('a frame or a script pointed at a media address asks nothing', async () => {
  const id = archiveId(sampleBytes);
  assert.equal((await app.invoke('open_zelvanto_path', { path: samplePath })).ok, true);
  const loaded = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const frames = arguments[0].map((src) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.onload = () => resolve('loaded');
      frame.src = src;
      document.body.append(frame);
    }));
    const a = document.createElement('a');
    a.download = 'nota.txt'; a.href = arguments[0][1]; document.body.append(a);
    a.click();
    Promise.all(frames).then(done);`, [[`zelvanto://localhost/0000000000000000/x.png`, `zelvanto://localhost/${id}/photo.png`]]);
  assert.deepEqual(loaded, ['loaded', 'loaded'], 'each frame was answered by the scheme handler');
  await sleep(1000);
  assert.equal(await windowsNamed('Save file'), 0);
  assert.equal(await app.execute('return location.href'), 'zelvanto-app://localhost/index.html');
  await app.execute("document.querySelectorAll('iframe').forEach((f) => f.remove())");
});

// The copy runs on the file-system service's own thread: the page gets other
// answers and paints frames meanwhile.
test('a large copy into the library leaves the window responsive', async () => {
  const size = 512 * 1024 * 1024;
  const big = path.join(appLocalData, 'zelvantos', 'big.bin');
  await mkdir(path.dirname(big), { recursive: true });
  const file = await open(big, 'w');
  const block = Buffer.alloc(8 * 1024 * 1024, 0x5a);
  for (let at = 0; at < size; at += block.length) await file.write(block);
  await file.close();
  try {
    const seen = await app.executeAsync(`const done = arguments[arguments.length - 1];
      let copied = false;
      const copy = window.__zelvanto.invoke('fs.copy_file', { fromPath: 'zelvantos/big.bin',
        fromPathBaseDir: 'appLocalData', toPath: 'zelvantos/big-copy.bin', toPathBaseDir: 'appLocalData' })
        .then(() => { copied = true; });
      const frame = new Promise((resolve) => requestAnimationFrame(() => resolve(copied)));
      const call = window.__zelvanto.invoke('path.join', { paths: ['a', 'b'] }).then((value) => [value, copied]);
      Promise.all([call, frame]).then(async ([[value, copiedBeforeCall], copiedBeforeFrame]) => {
        await copy;
        done({ value, copiedBeforeCall, copiedBeforeFrame });
      }, (error) => done({ error: String(error) }));`);
    assert.deepEqual(seen, { value: 'a/b', copiedBeforeCall: false, copiedBeforeFrame: false });
    assert.equal((await stat(path.join(appLocalData, 'zelvantos', 'big-copy.bin'))).size, size);
  } finally {
    await rm(big, { force: true });
    await rm(path.join(appLocalData, 'zelvantos', 'big-copy.bin'), { force: true });
  }
});

test('a new-window link to a media address opens a plain viewer window', async () => {
  const id = archiveId(sampleBytes);
  assert.equal((await app.invoke('open_zelvanto_path', { path: samplePath })).ok, true);
  const before = await topLevelWindows();
  await app.execute(`const a = document.createElement('a');
    a.id = 'media-link'; a.textContent = 'nota'; a.target = '_blank'; a.rel = 'noopener noreferrer';
    a.href = arguments[0]; document.body.prepend(a);`, [`zelvanto://localhost/${id}/note.txt`]);
  assert.equal(await app.text('#media-link'), 'nota');
  await app.click('#media-link');
  const deadline = Date.now() + 10_000;
  let now = before;
  while (now <= before && Date.now() < deadline) {
    await sleep(200);
    now = await topLevelWindows();
  }
  assert.equal(now, before + 1, 'one more window named ZelvantoChat');
  assert.equal(await app.execute('return location.href'), 'zelvanto-app://localhost/index.html');
  await app.screenshotScreen(path.join(artifacts, 'media-viewer-screen.png'));
});

test('a download asks where to save with a save dialog', async () => {
  const id = archiveId(sampleBytes);
  assert.equal((await app.invoke('open_zelvanto_path', { path: samplePath })).ok, true);
  await app.execute(`const a = document.createElement('a');
    a.id = 'download-link'; a.textContent = 'contacto'; a.download = 'contacto.vcf';
    a.href = arguments[0]; document.body.prepend(a);`, [`zelvanto://localhost/${id}/note.txt`]);
  await app.click('#download-link');
  const deadline = Date.now() + 10_000;
  while ((await windowsNamed('Save file')) === 0 && Date.now() < deadline) await sleep(200);
  assert.equal(await windowsNamed('Save file'), 1);
  assert.equal(await app.execute('return location.href'), 'zelvanto-app://localhost/index.html');
  await app.screenshotScreen(path.join(artifacts, 'save-dialog-screen.png'));
});

// Nobody can click the dialog here: this checks that it opens and that the
// call waits for it. What it admits is tested without a display.
test('dialog.open shows a native file dialog and answers only when it is closed', async () => {
  await app.execute(`window.dialogAnswer = 'pending';
    window.__zelvanto.invoke('dialog.open', { multiple: false, title: 'Abrir zelvanto',
      filters: [{ name: 'Zelvanto', extensions: ['zelvanto'] }] })
      .then((value) => (window.dialogAnswer = value), (error) => (window.dialogAnswer = 'error: ' + error));`);
  const deadline = Date.now() + 10_000;
  while ((await windowsNamed('Abrir zelvanto')) === 0 && Date.now() < deadline) await sleep(200);
  assert.equal(await windowsNamed('Abrir zelvanto'), 1);
  assert.equal(await app.execute('return window.dialogAnswer'), 'pending');
  await app.screenshotScreen(path.join(artifacts, 'open-dialog-screen.png'));
});

test('local storage persists between runs', async () => {
  await app.execute("localStorage.setItem('zelvantochat.locale.v1', 'en')");
  await app.stop({ keepHome: true });
  app = await start({ program, home });
  await app.waitForPage();
  assert.equal(await app.execute("return localStorage.getItem('zelvantochat.locale.v1')"), 'en');
});

// Top-level windows on the test's X screen with exactly this title.
async function windowsNamed(title) {
  const { stdout } = await run('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: app.display } });
  return stdout.split('\n').filter((line) => line.includes(`"${title}"`)).length;
}

const topLevelWindows = () => windowsNamed('ZelvantoChat');
