// The media relay under a flood of idle connections, in the real program under Xvfb with the usual
// limit of 1,024 descriptors: any local process can connect to the relay's port before the token is
// checked. The program holds only a bounded number of them, stays alive and still opens its file
// dialog; the relay closes the ones it took for being idle, and then an archive imports through the
// dialog and its voice note plays through the relay.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> ZELVANTO_ARTIFACTS=<folder> node --test relay.window.test.mjs
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { removeTree, start } from '../../shell/tests/webdriver/harness.mjs';
import { importThroughDialog, packArchive, run } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();

const descriptorLimit = 1024;
const flood = 1500;

let home;
let app;
let file;
let pid;
const sockets = [];

before(async () => {
  assert.ok(program && packTool && mediaScript, 'ZELVANTO_PROGRAM, ZELVANTO_PACK_TOOL and ZELVANTO_MEDIA_SCRIPT must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-relay-test-'));
  file = await packArchive({
    packTool,
    mediaScript,
    file: path.join(home, 'elsewhere', 'nota.zelvanto'),
    manifest: { title: 'Nota de voz', meSender: 'Ana', participants: ['Ana', 'Luis'] },
    chat: {
      messages: [
        { id: 1, ts: '2024-03-10T21:15:00', sender: 'Luis', kind: 'media', text: '', attachment: { fileName: 'nota-de-voz.ogg', kind: 'audio' } },
      ],
    },
  });
  // The program runs under the lowered limit through a shell that sets it and then becomes the program.
  app = await start({
    program: '/bin/sh',
    args: ['-c', `ulimit -n ${descriptorLimit} && exec "$0" "$@"`, program, '--automation'],
    home,
  });
  await app.waitForPage();
  await app.waitFor("return document.querySelector('.zelvanto-home ul') !== null");
  const { stdout } = await xdotool('search', '--onlyvisible', '--name', '^ZelvantoChat$');
  pid = Number((await xdotool('getwindowpid', stdout.split('\n').filter(Boolean)[0])).stdout.trim());
});

after(async () => {
  for (const socket of sockets) socket.destroy();
  await app?.stop();
  if (home) await removeTree(home);
});

const xdotool = (...args) => run('xdotool', args, { env: app.env });

async function until(what, probe, timeout = 30_000) {
  for (const deadline = Date.now() + timeout; Date.now() < deadline; await sleep(100)) {
    const value = await probe().catch(() => null);
    if (value) return value;
  }
  throw new Error(`timed out waiting for ${what}`);
}

const descriptors = async () => (await readdir(`/proc/${pid}/fd`)).length;
const alive = () => readFile(`/proc/${pid}/stat`, 'utf8').then((stat) => !stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z'), () => false);

// Opens `count` connections to `port` that never send a byte and never close on their own; answers
// once each has either been taken or closed.
async function openIdle(port, count) {
  const settled = [];
  for (let i = 0; i < count; i += 1) {
    const socket = connect({ host: '127.0.0.1', port });
    socket.on('error', () => {});
    sockets.push(socket);
    settled.push(new Promise((resolve) => socket.once('connect', resolve).once('close', resolve)));
  }
  await Promise.all(settled);
}

test('a flood of idle connections neither crashes the program nor takes its descriptors, its dialog or its media', async () => {
  const limits = await readFile(`/proc/${pid}/limits`, 'utf8');
  assert.match(limits, new RegExp(`^Max open files\\s+${descriptorLimit}\\s`, 'm'));
  const relay = await app.execute('return window.__zelvanto.mediaRelay');
  const port = Number(new URL(relay).port);
  const before = await descriptors();

  await openIdle(port, flood);
  // The program's descriptors while the flood goes on (the kernel queues some of the flood's
  // connections until the relay accepts them, only to close them).
  let most = 0;
  for (let i = 0; i < 20; i += 1, await sleep(100)) most = Math.max(most, await descriptors());
  assert.ok(await alive(), 'the program ended under the flood');
  assert.ok(most < before + 80, `the program went from ${before} to ${most} descriptors under ${flood} idle connections`);

  // The window's own work that needs descriptors, while the flood holds on: the file dialog opens.
  await app.click('.zv-open');
  const dialog = await app.openDialogWindow();
  await app.screenshotScreen(path.join(artifacts, 'relay-flood-dialog.png'));
  await app.cancelOpenDialog(dialog);
  await app.waitFor("return document.querySelector('.zv-open')?.disabled === false");
  assert.ok(await alive(), 'the program ended with its dialog');

  // The connections the relay took are closed for being idle, without the flood letting go of them.
  const open = () => sockets.filter((socket) => !socket.destroyed).length;
  await until('the relay to close every idle connection', async () => open() === 0, 20_000).catch(() =>
    assert.fail(`${open()} of ${flood} idle connections still open`),
  );

  // Then an archive is imported through the dialog: read, opened and copied into the library.
  await importThroughDialog(app, file);
  await app.waitFor("return document.querySelector('.chat-body .audio audio[src]') !== null");

  // The voice note plays through the relay.
  const source = await app.execute("return document.querySelector('.chat-body .audio audio').getAttribute('src')");
  assert.ok(source.startsWith(relay), source);
  await app.click('.audio .audio-btn');
  const played = await app.executeAsync(`const done = arguments[0];
    const audio = document.querySelector('.chat-body .audio audio');
    const started = Date.now();
    (function check() {
      if (audio.currentTime > 0.5) return done({ playing: !audio.paused });
      if (Date.now() - started > 10000) return done({ stuck: audio.currentTime, error: audio.error && audio.error.message });
      setTimeout(check, 100);
    })();`);
  assert.deepEqual(played, { playing: true });
  await app.screenshot(path.join(artifacts, 'relay-after-flood.png'));
});
