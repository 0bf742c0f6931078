// The library in the real program (real backend, shell and disk) under Xvfb:
// import two archives through the native open dialog, restart, open an entry,
// go back, remove one through the page's confirmation box, and check the
// library folder on disk after each step.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_SAMPLE_TOOL=<sample writer>
//   ZELVANTO_ARTIFACTS=<folder for screenshots> node --test library.window.test.mjs
import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { archiveId, removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { back as goBack, importThroughDialog as importFile, launch as launchProgram, photoLoads, run } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const sampleTool = process.env.ZELVANTO_SAMPLE_TOOL;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();

let home;
let library;
let app;
const archives = {};

async function makeArchive(name, title) {
  const file = path.join(home, 'elsewhere', `${name}.zelvanto`);
  await run('mkdir', ['-p', path.dirname(file)]);
  await run(sampleTool, [file, title]);
  const bytes = await readFile(file);
  archives[name] = { file, title, bytes, id: archiveId(bytes) };
}

async function launch() {
  app = await launchProgram(program, home);
}

async function index() {
  return JSON.parse(await readFile(path.join(library, 'index.json'), 'utf8'));
}

async function folder() {
  return (await readdir(library)).sort();
}

// The titles listed on the home screen, in order.
function listed() {
  return app.execute("return [...document.querySelectorAll('.zv-body li strong')].map((e) => e.textContent)");
}

const importThroughDialog = (archive) => importFile(app, archive.file);
const back = () => goBack(app);

function entrySelector(title, button) {
  return app.execute(
    `const items = [...document.querySelectorAll('.zv-body li')];
     const i = items.findIndex((li) => li.querySelector('strong').textContent === arguments[0]);
     return i < 0 ? null : '.zv-body li:nth-child(' + (i + 1) + ') ' + arguments[1];`,
    [title, button],
  );
}


before(async () => {
  assert.ok(program && sampleTool, 'ZELVANTO_PROGRAM and ZELVANTO_SAMPLE_TOOL must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-library-test-'));
  library = path.join(home, 'data', 'com.zelvantochat.desktop', 'zelvantos');
  await makeArchive('muestra', 'Muestra');
  await makeArchive('viaje', 'Viaje a Chiloé');
  await launch();
});

after(async () => {
  await app?.stop({ keepHome: true });
  if (home) await removeTree(home);
});

test('the library through import, restart, opening, going back and removal', async (t) => {
  await t.test('first start: an empty library and no folder', async () => {
    assert.deepEqual(await listed(), []);
    assert.equal(await app.execute("return document.querySelectorAll('.zv-empty').length"), 1);
    await assert.rejects(readdir(library));
    await app.settle();
    await app.screenshot(path.join(artifacts, 'home-empty.png'));
  });

  await t.test('importing through the open dialog copies the file and lists it', async () => {
    const { muestra, viaje } = archives;
    await importThroughDialog(muestra);
    assert.deepEqual(await folder(), [`${muestra.id}.zelvanto`, 'index.json']);
    assert.deepEqual(await readFile(path.join(library, `${muestra.id}.zelvanto`)), muestra.bytes);
    const [entry] = await index();
    assert.deepEqual(Object.keys(entry), ['id', 'title', 'dateRange', 'file', 'addedAt']);
    assert.equal(entry.file, `zelvantos/${muestra.id}.zelvanto`);
    assert.match(entry.addedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    await back();
    await importThroughDialog(viaje);
    await back();
    assert.deepEqual(await listed(), ['Viaje a Chiloé', 'Muestra']);
    assert.deepEqual((await index()).map((e) => e.id), [viaje.id, muestra.id]);
    assert.equal(await readFile(path.join(library, 'index.json'), 'utf8'), JSON.stringify(await index()));
    await app.settle();
    await app.screenshot(path.join(artifacts, 'home-two-entries.png'));
  });

  await t.test('after a restart the library is still there and an entry opens from its copy', async () => {
    await app.stop({ keepHome: true });
    await launch();
    await app.waitFor("return document.querySelectorAll('.zv-body li').length === 2");
    assert.deepEqual(await listed(), ['Viaje a Chiloé', 'Muestra']);
    await app.click(await entrySelector('Muestra', 'button:first-child'));
    await app.waitFor("return document.querySelector('.chat-header .name')?.textContent === 'Muestra'");
    await back();
    assert.equal(await app.execute("return document.querySelector('.error')"), null);
  });

  // The id is a 64-bit hash of the file, so another file can be made to bear a listed id: a listed
  // copy is never replaced by other bytes. Here the copy on disk is what differs.
  await t.test('a re-import does not replace a listed copy that holds other bytes', async () => {
    const { muestra, viaje } = archives;
    const copy = path.join(library, `${muestra.id}.zelvanto`);
    await writeFile(copy, viaje.bytes);
    const before = await readFile(path.join(library, 'index.json'), 'utf8');
    await importFile(app, muestra.file, "return document.querySelector('.zv-body p.error') !== null");
    assert.match(await app.text('.zv-body p.error'), /^(Tu biblioteca ya tiene otro zelvanto|Your library already holds a different)/);
    assert.deepEqual(await readFile(copy), viaje.bytes);
    assert.equal(await readFile(path.join(library, 'index.json'), 'utf8'), before);
    assert.equal((await folder()).length, 3);
    await writeFile(copy, muestra.bytes);
  });

  await t.test('removal asks first: no keeps everything, yes removes the entry and its copy', async () => {
    const { muestra, viaje } = archives;
    assert.equal(await photoLoads(app, muestra.id), 'shown', 'opened in this run');
    const remove = await entrySelector('Muestra', 'button.remove');
    await app.click(remove);
    assert.match(await app.alertText(), /^(¿Quitar este zelvanto|Remove this memory)/);
    await app.answerAlert(false);
    assert.deepEqual(await listed(), ['Viaje a Chiloé', 'Muestra']);
    assert.equal((await folder()).length, 3);

    await app.click(remove);
    await app.answerAlert(true);
    await app.waitFor("return document.querySelectorAll('.zv-body li').length === 1");
    assert.deepEqual(await folder(), [`${viaje.id}.zelvanto`, 'index.json']);
    assert.deepEqual((await index()).map((e) => e.id), [viaje.id]);
    // Closed in the backend: its photo is no longer served.
    assert.equal(await photoLoads(app, muestra.id), 'error');
  });

  // The web view throws for a write past the page's storage quota; a full or read-only disk it does
  // not report at all (the write fails later in another process), so only the quota can be shown.
  await t.test('a rename the web view refuses to store: the sheet says so and stays open', async () => {
    await app.click(await entrySelector('Viaje a Chiloé', 'button:first-child'));
    await app.waitFor("return document.querySelector('.chat-header .name')?.textContent === 'Viaje a Chiloé'");
    // Fill the storage up to its quota, in ever smaller pieces.
    const filled = await app.execute(`let n = 0;
      for (let size = 1 << 20; size >= 1; size >>= 2) {
        for (;;) { try { localStorage.setItem('filler.' + n, 'f'.repeat(size)); n += 1; } catch { break; } }
      }
      return n;`);
    assert.ok(filled > 0);
    await app.click('.chat-header button[aria-label="Personalizar"], .chat-header button[aria-label="Customize"]');
    await app.waitFor("return document.querySelector('.sheet input') !== null");
    await app.type('.sheet input', ' en verano');
    await app.click('.sheet .btn-primary');
    await app.waitFor("return document.querySelector('.sheet [role=alert]') !== null");
    assert.match(await app.text('.sheet [role=alert]'), /^(No se pudo guardar|Could not be saved)/);
    await sleep(500);
    await app.screenshot(path.join(artifacts, 'settings-not-stored.png'));
    assert.equal(await app.execute("return document.querySelector('.chat-header .name').textContent"), 'Viaje a Chiloé en verano');

    await app.execute("Object.keys(localStorage).filter((k) => k.startsWith('filler.')).forEach((k) => localStorage.removeItem(k))");
    await app.click('.sheet .btn-primary');
    await app.waitFor("return document.querySelector('.sheet') === null");
    const stored = JSON.parse(await app.execute("return localStorage.getItem('zelvantochat.viewer-settings.v1')"));
    assert.equal(stored[archives.viaje.id].displayName, 'Viaje a Chiloé en verano');
  });
});
