// Steps shared by the tests that drive the whole program in its real window.
import { execFile } from 'node:child_process';
import { cp, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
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

// Imports `file` as a user does: the open button, then the native dialog.
export async function importThroughDialog(app, file) {
  await app.click('.zv-open');
  await app.waitFor("return document.querySelector('.zv-open')?.disabled === true");
  await app.chooseInOpenDialog(file);
  await app.waitFor('return document.querySelector(".chat-header .back") !== null');
}

export async function back(app) {
  await app.click('.chat-header .back');
  await app.waitFor("return document.querySelector('.zelvanto-home') !== null");
}

// The themes an archive of the tests may carry, by directory name.
export const themeFixtures = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'fixtures', 'themes');

// Writes manifest.json, chat.json, the media made by make-media.sh and the
// named theme fixtures into a folder and seals it with the pack tool; answers
// the archive's path.
export async function packArchive({ packTool, mediaScript, folder, manifest, chat, themes = [] }) {
  await mkdir(path.join(folder, 'media'), { recursive: true });
  await run('bash', [mediaScript, path.join(folder, 'media')]);
  for (const theme of themes) {
    await cp(path.join(themeFixtures, theme), path.join(folder, 'themes', theme), { recursive: true });
  }
  await writeFile(path.join(folder, 'manifest.json'), JSON.stringify(manifest));
  await writeFile(path.join(folder, 'chat.json'), JSON.stringify(chat));
  const file = `${folder}.zelvanto`;
  await run(packTool, [folder, file]);
  return file;
}
