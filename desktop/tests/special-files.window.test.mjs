// Named pipes where the library expects files, in the real program under Xvfb: an index.json that
// is a pipe, and an entry whose copy is one. Neither may hold up the window or the process: the
// window keeps answering, the failure shows as a text, and closing the window ends the program.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_SAMPLE_TOOL=<sample writer>
//   ZELVANTO_ARTIFACTS=<folder for screenshots> node --test special-files.window.test.mjs
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, test } from 'node:test';

import { archiveId, removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { closeWindow, importThroughDialog, launch, run } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const sampleTool = process.env.ZELVANTO_SAMPLE_TOOL;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();

let home;
let app;

// A fresh home whose library folder exists; answers the folder.
async function freshLibrary() {
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-special-files-'));
  const library = path.join(home, 'data', 'com.zelvantochat.desktop', 'zelvantos');
  await mkdir(library, { recursive: true });
  return library;
}

const errorLine = () => app.execute("return document.querySelector('.zelvanto-home .error')?.textContent ?? null");

// The window still answers input: the language switch redraws the home screen.
async function expectResponsive() {
  await app.click('.locale-switch button:nth-child(2)');
  await app.waitFor("return document.querySelector('.zv-open')?.textContent === 'Open a memory'", { timeout: 5_000 });
  await app.click('.locale-switch button:nth-child(1)');
  await app.waitFor("return document.querySelector('.zv-open')?.textContent === 'Abrir un zelvanto'", { timeout: 5_000 });
}

afterEach(async () => {
  await app?.stop();
  app = null;
  if (home) await removeTree(home);
});

test('an index.json that is a named pipe: an empty library, an import that fails with a text, and the program ends with its window', async () => {
  assert.ok(program && sampleTool, 'ZELVANTO_PROGRAM and ZELVANTO_SAMPLE_TOOL must be set');
  const library = await freshLibrary();
  await run('mkfifo', [path.join(library, 'index.json')]);
  const file = path.join(home, 'elsewhere', 'muestra.zelvanto');
  await mkdir(path.dirname(file), { recursive: true });
  await run(sampleTool, [file]);

  app = await launch(program, home);
  await app.waitFor("return document.querySelector('.zv-empty') !== null");
  await expectResponsive();

  await importThroughDialog(app, file, "return document.querySelector('.zelvanto-home .error') !== null");
  assert.match(await errorLine(), /^failed to copy ".*\/zelvantos\/index\.json" to ".*": not a regular file$/);
  assert.equal(await app.execute("return document.querySelector('.zv-open').disabled"), false);
  await app.settle();
  await app.screenshot(path.join(artifacts, 'index-is-a-pipe.png'));
  assert.ok(await closeWindow(app), 'the program still runs after its window closed');
});

test('an entry whose copy is a named pipe: the window keeps answering, the opening fails with a text, and the program ends with its window', async () => {
  const library = await freshLibrary();
  const id = archiveId(Buffer.from('a pipe'));
  const entry = { id, title: 'Tubería', file: `zelvantos/${id}.zelvanto`, addedAt: '2026-12-01T10:00:00.000Z' };
  await writeFile(path.join(library, 'index.json'), JSON.stringify([entry]));
  await run('mkfifo', [path.join(library, `${id}.zelvanto`)]);

  app = await launch(program, home);
  await app.waitFor("return document.querySelectorAll('.zv-body li').length === 1");
  await app.click('.zv-body li button:first-child');
  await app.waitFor("return document.querySelector('.zelvanto-home .error') !== null", { timeout: 10_000 });
  assert.equal(await errorLine(), 'no se pudo leer el archivo: not a regular file');
  await expectResponsive();
  await app.settle();
  await app.screenshot(path.join(artifacts, 'entry-is-a-pipe.png'));
  assert.equal(await readFile(path.join(library, 'index.json'), 'utf8'), JSON.stringify([entry]));
  assert.ok(await closeWindow(app), 'the program still runs after its window closed');
});
