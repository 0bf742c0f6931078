// Nothing from a keepsake runs or reaches outside, in the real program under Xvfb: a carried
// theme's scene that points at a listener on the loopback address, a chat link to it and its
// context menu, and a PDF whose OpenAction calls app.alert. The listener sees no connection, the
// link reaches the system's browser only, and the PDF's page shows with no box over it.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> ZELVANTO_ARTIFACTS=<folder> node --test outside.window.test.mjs
import assert from 'node:assert/strict';
import { chmod, mkdir, mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { importThroughDialog, launch, packArchive, run } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();

let home;
let app;
let listener;
let base;
const connections = [];

// A one-page PDF drawing a red rectangle, whose OpenAction runs `script`.
function pdfWithScript(script) {
  const content = '1 0 0 rg 40 40 520 300 re f';
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 380] /Contents 4 0 R >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    `<< /Type /Action /S /JavaScript /JS (${script}) >>`,
  ];
  let pdf = '%PDF-1.4\n';
  const offsets = objects.map((object, i) => {
    const at = pdf.length;
    pdf += `${i + 1} 0 obj\n${object}\nendobj\n`;
    return at;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) pdf += `${String(at).padStart(10, '0')} 00000 n \n`;
  return `${pdf}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
}

const palette = {
  id: 'gris', label: 'Gris', appearance: 'light', doodleOpacity: 0,
  colors: { 'wa-bg': '#dde3e6', 'wa-in': '#ffffff', 'wa-out': '#d7ecf7', text: '#1d2b36', 'header-bg': '#2c5d7c' },
};

// A scene that asks for the listener in every way a page can without a script.
const scene = (at) => `<link rel="preconnect" href="${at}/">
<link rel="dns-prefetch" href="${at}/">
<link rel="prefetch" href="${at}/prefetch">
<link rel="preload" as="image" href="${at}/preload.png">
<img src="${at}/image.png" alt="">
<div style="background-image: url('${at}/background.png'); height: 10px"></div>`;

before(async () => {
  assert.ok(program && packTool && mediaScript, 'ZELVANTO_PROGRAM, ZELVANTO_PACK_TOOL and ZELVANTO_MEDIA_SCRIPT must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-outside-test-'));
  listener = createServer((socket) => {
    connections.push(socket.remoteAddress);
    socket.destroy();
  });
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${listener.address().port}`;

  // The system's browser of this home: a program that writes down each address it is given.
  const browserLog = path.join(home, 'browser.log');
  const browser = path.join(home, 'browser.sh');
  await writeFile(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${browserLog}'\n`);
  await chmod(browser, 0o755);
  await mkdir(path.join(home, 'data', 'applications'), { recursive: true });
  await writeFile(path.join(home, 'data', 'applications', 'test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  await mkdir(path.join(home, 'config'), { recursive: true });
  await writeFile(path.join(home, 'config', 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=test-browser.desktop\nx-scheme-handler/https=test-browser.desktop\n');

  const file = await packArchive({
    packTool,
    mediaScript,
    file: path.join(home, 'elsewhere', 'eco.zelvanto'),
    manifest: { title: 'Eco', meSender: 'Ana', participants: ['Ana', 'Luis'], skin: 'eco' },
    chat: {
      messages: [
        { id: 1, ts: '2024-03-09T10:02:00', sender: 'Luis', kind: 'text', text: `Mira ${base}/enlace` },
        { id: 2, ts: '2024-03-09T10:03:00', sender: 'Luis', kind: 'media', text: 'Aviso',
          attachment: { fileName: 'aviso.pdf', kind: 'document' } },
      ],
    },
    files: {
      'themes/eco/theme.json': JSON.stringify({ id: 'eco', label: 'Eco', scene: { html: 'scene.html', css: 'scene.css' },
        defaultPalette: 'gris', palettes: [palette] }),
      'themes/eco/scene.html': scene(base),
      'themes/eco/scene.css': 'body { margin: 0; }',
      'media/aviso.pdf': pdfWithScript("app.alert('Su clave ha caducado');"),
    },
  });
  app = await launch(program, home);
  await importThroughDialog(app, file);
  await app.waitFor("return document.querySelector('.chat-body a[href$=\"/enlace\"]') !== null");
});

after(async () => {
  await app?.stop();
  listener?.close();
  if (home) await removeTree(home);
});

const browserLog = async () => (await readFile(path.join(home, 'browser.log'), 'utf8').catch(() => '')).split('\n').filter(Boolean);
const xdotool = (...args) => run('xdotool', args, { env: app.env });

// The screen position of the centre of the element `css` (the window has no frame under Xvfb).
async function onScreen(css) {
  const { x, y } = await app.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }`, [css]);
  const { stdout } = await xdotool('search', '--onlyvisible', '--name', '^ZelvantoChat$', 'getwindowgeometry', '--shell');
  const at = Object.fromEntries(stdout.split('\n').filter(Boolean).map((line) => line.split('=')));
  return { x: Number(at.X) + x, y: Number(at.Y) + y };
}

// The windows mapped on the screen, with their sizes.
async function mappedWindows() {
  const { stdout } = await run('xwininfo', ['-root', '-children'], { env: app.env });
  return stdout.split('\n').filter((line) => /^\s+0x/.test(line)).map((line) => line.trim());
}

// Opens the context menu on `css` with the right button and answers the height of the menu's window.
async function contextMenuHeight(css) {
  const { x, y } = await onScreen(css);
  const before = new Set(await mappedWindows());
  await xdotool('mousemove', '--sync', String(x), String(y));
  await xdotool('click', '3');
  let height = 0;
  for (let tries = 0; tries < 30 && !height; tries++) {
    await sleep(200);
    for (const line of await mappedWindows()) {
      const size = /\)\s+(\d+)x(\d+)\+/.exec(line) ?? /\s(\d+)x(\d+)\+-?\d+\+-?\d+/.exec(line);
      if (!before.has(line) && size && Number(size[1]) > 20 && Number(size[2]) > 10) height = Number(size[2]);
    }
  }
  return height;
}

test('a carried scene that points at a listener makes no connection', async () => {
  await app.waitFor("return document.querySelector('.chat.has-theme-scene iframe.theme-scene') !== null");
  await app.settle();
  await sleep(3000);
  await app.screenshot(path.join(artifacts, 'scene.png'));
  assert.deepEqual(connections, []);
});

test('a link’s context menu keeps what copies and what opens it in the system browser', async () => {
  const link = '.chat-body a[href$="/enlace"]';
  await app.execute("const s = getSelection(); s.selectAllChildren(document.querySelector('.chat-header .name'))");
  const copyOnly = await contextMenuHeight('.chat-header .name');
  await app.screenshotScreen(path.join(artifacts, 'selection-menu-screen.png'));
  await xdotool('key', 'Escape');
  assert.ok(copyOnly > 0, 'a menu over the selection');
  const linkMenu = await contextMenuHeight(link);
  await app.screenshotScreen(path.join(artifacts, 'link-menu-screen.png'));
  await xdotool('key', 'Escape');
  // Two items (open in a new window, copy the address): less than twice the one-item menu.
  assert.ok(linkMenu > copyOnly && linkMenu < 2 * copyOnly, `link menu ${linkMenu}px, one-item menu ${copyOnly}px`);

  const before = connections.length;
  // Each of the first items of the menu chosen in turn, by the keyboard.
  for (let item = 1; item <= 3; item++) {
    await contextMenuHeight(link);
    for (let i = 0; i < item; i++) await xdotool('key', 'Down');
    await xdotool('key', 'Return');
    await sleep(1000);
    await xdotool('key', 'Escape');
  }
  await sleep(2000);
  assert.deepEqual(connections.slice(before), [], 'no item fetched the link');
  assert.ok((await browserLog()).includes(`${base}/enlace`), 'the menu handed the link to the browser');
  assert.equal(await app.execute('return location.href'), 'zelvanto-app://localhost/index.html');
});

test('a clicked link reaches the system browser and nothing else', async () => {
  const before = (await browserLog()).length;
  const connected = connections.length;
  await app.click('.chat-body a[href$="/enlace"]');
  for (let tries = 0; tries < 50 && (await browserLog()).length === before; tries++) await sleep(200);
  assert.deepEqual((await browserLog()).slice(before), [`${base}/enlace`]);
  await sleep(1000);
  assert.deepEqual(connections.slice(connected), []);
});

// Pixels of the X screen: bright red where the PDF's page shows, dark red where a box dims it.
async function redOnScreen() {
  const file = path.join(home, 'screen.ppm');
  await run('import', ['-window', 'root', '-depth', '8', file], { env: app.env });
  const ppm = await readFile(file);
  // "P6\n<w> <h>\n255\n" then RGB bytes.
  let at = 0;
  const fields = [];
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(ppm[at]))) at++;
    let field = '';
    while (!/\s/.test(String.fromCharCode(ppm[at]))) field += String.fromCharCode(ppm[at++]);
    fields.push(field);
  }
  at++;
  let bright = 0;
  let dim = 0;
  for (; at + 2 < ppm.length; at += 3) {
    const [r, g, b] = [ppm[at], ppm[at + 1], ppm[at + 2]];
    if (g > 30 || b > 30) continue;
    if (r > 230) bright++;
    else if (r > 90 && r < 170) dim++;
  }
  return { bright, dim };
}

test('a PDF’s own JavaScript does not run in the viewer window; its page shows', async () => {
  const connected = connections.length;
  await app.execute("document.querySelector('.chat-body a.file-chip').scrollIntoView({ block: 'center' })");
  await app.click('.chat-body a.file-chip');
  let seen = { bright: 0, dim: 0 };
  for (let tries = 0; tries < 100 && seen.bright + seen.dim < 20_000; tries++) {
    await sleep(300);
    seen = await redOnScreen();
  }
  // The OpenAction runs once the document has loaded: give it time to put up its box.
  await sleep(3000);
  seen = await redOnScreen();
  await app.screenshotScreen(path.join(artifacts, 'pdf-viewer-screen.png'));
  assert.ok(seen.bright > 20_000, `the page of the PDF shows: ${JSON.stringify(seen)}`);
  assert.ok(seen.dim < 1_000, `no box dims it: ${JSON.stringify(seen)}`);
  assert.deepEqual(connections.slice(connected), []);
});

// A window of the program that someone else destroys (not a polite close: its X window is gone)
// takes nothing else with it: the main window and the library stay.
test('the viewer window destroyed from outside leaves the main window working', async () => {
  const viewers = async () => (await xdotool('search', '--onlyvisible', '--name', '^ZelvantoChat$')).stdout.split('\n').filter(Boolean);
  let windows = await viewers();
  if (windows.length < 2) {
    await app.click('.chat-body a.file-chip');
    for (let tries = 0; tries < 100 && (windows = await viewers()).length < 2; tries++) await sleep(100);
  }
  assert.equal(windows.length, 2, 'the viewer window shows beside the main window');
  // The viewer is the newer window, drawn over the main one.
  await xdotool('windowclose', windows.at(-1));
  await sleep(2000);
  assert.equal(await app.execute('return document.querySelectorAll(".chat-body .row").length > 0'), true);
  assert.equal((await viewers()).length, 1);
});
