// Steps shared by the tests that drive the whole program in its real window.
import { execFile } from 'node:child_process';
import { cp, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { start } from '../../../shell/tests/webdriver/harness.mjs';

export const run = promisify(execFile);

// Starts the program with `home` as the user's home and waits for the home screen.
export async function launch(program, home) {
  const app = await start({ program, home });
  await app.waitForPage();
  await app.waitFor("return document.querySelector('.zelvanto-home ul') !== null");
  return app;
}

// Imports `file` as a user does: the open button, then the native dialog. A dialog that did not take
// the typed path is cancelled and opened again, twice at most. Answers once `done` (a page condition,
// by default the chat on screen) holds.
export async function importThroughDialog(app, file, done = 'return document.querySelector(".chat-header .back") !== null') {
  for (let attempt = 1; ; attempt += 1) {
    await app.waitFor("return document.querySelector('.zv-open')?.disabled === false");
    await app.click('.zv-open');
    await app.waitFor("return document.querySelector('.zv-open')?.disabled === true");
    if (await app.chooseInOpenDialog(file, { patience: attempt * attempt })) break;
    if (attempt === 3) throw new Error(`the open dialog did not take ${file} in three tries`);
    console.error(`# the open dialog did not take ${file}; opening it again`);
  }
  await app.waitFor(done);
}

// Closes the program's window the way the window system does when it goes (its X window is
// destroyed) and answers whether the process then ended within `seconds`.
export async function closeWindow(app, seconds = 20) {
  const xdotool = (...args) => run('xdotool', args, { env: app.env });
  const { stdout } = await xdotool('search', '--onlyvisible', '--name', '^ZelvantoChat$');
  const window = stdout.split('\n').filter(Boolean)[0];
  const pid = Number((await xdotool('getwindowpid', window)).stdout.trim());
  await xdotool('windowclose', window);
  // Gone, or ended and not yet reaped by the WebDriver that started it.
  const ended = () =>
    readFile(`/proc/${pid}/stat`, 'utf8').then((stat) => stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z'), () => true);
  for (const deadline = Date.now() + seconds * 1000; Date.now() < deadline; await sleep(100)) {
    if (await ended()) return true;
  }
  return false;
}

// Whether an archive's photo.png loads over the zelvanto scheme: 'shown' or 'error'. A new query
// each time keeps the web view's memory cache out of it (the handler reads only the path).
let photoLoadsMade = 0;
export function photoLoads(app, id) {
  return app.executeAsync(
    `const done = arguments[2]; const img = new Image();
     img.onload = () => done('shown'); img.onerror = () => done('error');
     img.src = 'zelvanto://localhost/' + arguments[0] + '/photo.png?' + arguments[1];`,
    [id, ++photoLoadsMade],
  );
}

export async function back(app) {
  await app.click('.chat-header .back');
  await app.waitFor("return document.querySelector('.zelvanto-home') !== null");
}

// The themes an archive of the tests may carry, by directory name.
export const themeFixtures = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'fixtures', 'themes');

// Writes manifest.json, chat.json, the media made by make-media.sh, the named theme fixtures and
// `files` (a map from a path inside the archive to its contents) into a folder of its own and seals
// it with the pack tool as `file`. The folder is removed afterwards, so
// nothing beside the archive shares its name's start and the open dialog's completion has one answer.
export async function packArchive({ packTool, mediaScript, file, manifest, chat, themes = [], files = {} }) {
  const folder = await mkdtemp(path.join(tmpdir(), 'zelvanto-archive-'));
  try {
    await mkdir(path.join(folder, 'media'), { recursive: true });
    await run('bash', [mediaScript, path.join(folder, 'media')]);
    for (const theme of themes) {
      await cp(path.join(themeFixtures, theme), path.join(folder, 'themes', theme), { recursive: true });
    }
    for (const [name, contents] of Object.entries(files)) {
      await mkdir(path.dirname(path.join(folder, name)), { recursive: true });
      await writeFile(path.join(folder, name), contents);
    }
    await writeFile(path.join(folder, 'manifest.json'), JSON.stringify(manifest));
    await writeFile(path.join(folder, 'chat.json'), JSON.stringify(chat));
    await mkdir(path.dirname(file), { recursive: true });
    await run(packTool, [folder, file]);
    return file;
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
