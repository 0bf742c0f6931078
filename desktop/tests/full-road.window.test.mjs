// The whole road of a new user in the real program under Xvfb, with the demo
// keepsake the build makes: import it through the native open dialog, read
// the chat, search and step through hits, jump to a month, change theme,
// palette and participant, rename the chat, open and close a photo, play the
// voice note, go back, switch the language, quit, start again (library,
// language and settings kept) and remove the entry. A screenshot at each step.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_DEMO=<demo.zelvanto>
//   ZELVANTO_ARTIFACTS=<folder> node --test full-road.window.test.mjs
import assert from 'node:assert/strict';
import { copyFile, mkdir, mkdtemp, readFile, readdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { archiveId, removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { back, importThroughDialog, launch } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const demo = process.env.ZELVANTO_DEMO;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();

let home;
let app;
let step = 0;

after(async () => {
  await app?.stop();
  if (home) await removeTree(home);
});

// A screenshot named by its place on the road.
async function shot(name) {
  await app.settle();
  await app.screenshot(path.join(artifacts, `${String(++step).padStart(2, '0')}-${name}.png`));
}

// A smooth scroll (to a hit, a day) has ended once the view has stayed put for `frames` frames. A
// picture taken while it runs may show a part of the chat the web view has not drawn yet.
const viewStill = (frames = 20) =>
  app.executeAsync(`const [frames, done] = arguments;
    const area = document.querySelector('.chat-body');
    let [last, still] = [Number.NaN, 0];
    (function frame() {
      still = area.scrollTop === last ? still + 1 : 0;
      last = area.scrollTop;
      if (still >= frames) done(true);
      else requestAnimationFrame(frame);
    })();`, [frames]);

const headerButton = (n) => `.chat-header .header-actions .hbtn:nth-child(${n})`;
const text = (css) => app.execute('return document.querySelector(arguments[0])?.textContent ?? null', [css]);

async function openSettings() {
  await app.click(headerButton(3));
  await app.waitFor("return document.querySelector('.sheet .skin-option') !== null");
}

// Chooses a theme by its label and one of its palettes by its label, in the open settings sheet.
async function choose(themeLabel, paletteLabel) {
  await app.execute(`[...document.querySelectorAll('.sheet .skin-options')[0].querySelectorAll('.skin-option')]
    .find((b) => b.querySelector('.skin-label').textContent === arguments[0]).click()`, [themeLabel]);
  await app.waitFor('return document.querySelector(arguments[0]) !== null', { args: [`.sheet .palette-dot[title="${paletteLabel}"]`] });
  await app.click(`.sheet .palette-dot[title="${paletteLabel}"]`);
  await app.waitFor('return document.querySelector(arguments[0]).classList.contains("active")', {
    args: [`.sheet .palette-dot[title="${paletteLabel}"]`],
  });
}

async function closeSheet() {
  await app.click('.sheet .btn-secondary');
  await app.waitFor("return document.querySelector('.sheet') === null");
}

test('a new user’s whole road through the program', async (t) => {
  assert.ok(program && demo, 'ZELVANTO_PROGRAM and ZELVANTO_DEMO must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-full-road-'));
  const downloads = path.join(home, 'Descargas');
  await mkdir(downloads);
  const file = path.join(downloads, 'ana-y-luis.zelvanto');
  await copyFile(demo, file);
  const id = archiveId(await readFile(file));
  const library = path.join(home, 'data', 'com.zelvantochat.desktop', 'zelvantos');
  const started = Date.now();
  app = await launch(program, home);

  await t.test('import the demo through the open dialog', async () => {
    await shot('home-empty');
    await importThroughDialog(app, file);
    assert.equal(await text('.chat-header .name'), 'Ana y Luis');
    assert.deepEqual((await readdir(library)).sort(), [`${id}.zelvanto`, 'index.json']);
  });

  await t.test('read the chat: it opens at the top, the ↓ button takes it to the end', async () => {
    assert.equal(await app.execute("return document.querySelector('.chat-body').scrollTop"), 0);
    assert.match(await text('.chat-body .system span'), /cifrados de extremo a extremo/);
    await shot('chat-start');
    await app.execute("const b = document.querySelector('.chat-body'); b.scrollTop = b.scrollHeight / 2; b.dispatchEvent(new Event('scroll'))");
    await app.waitFor("return document.querySelector('.fab-down') !== null");
    await app.click('.fab-down');
    await app.waitFor("const b = document.querySelector('.chat-body'); return b.scrollHeight - b.scrollTop - b.clientHeight < 2");
    await shot('chat-end');
  });

  await t.test('search and step through the hits', async () => {
    await app.click(headerButton(1));
    await app.type('.searchbar input', 'chiloe');
    await app.waitFor("return /^1\\/\\d+$/.test(document.querySelector('.search-count').textContent)");
    const total = Number((await text('.search-count')).split('/')[1]);
    assert.ok(total >= 3, `hits: ${total}`);
    await viewStill(3);
    await app.click('.searchbar .search-nav:nth-of-type(2)');
    await app.waitFor('return document.querySelector(".search-count").textContent === arguments[0]', { args: [`2/${total}`] });
    // Soon enough that the hit still flashes.
    await viewStill(3);
    await shot('search');
    await app.click('.searchbar .search-close');
  });

  await t.test('jump to a month', async () => {
    await app.click(headerButton(2));
    await app.waitFor("return document.querySelectorAll('.datenav-month').length === 6");
    await shot('date-navigator');
    await app.click('.datenav-year:nth-child(2) .datenav-month:nth-child(2)');
    await app.waitFor("return document.querySelector('.sheet-overlay') === null");
    await app.waitFor(`const sep = document.querySelector('[id^="day-2024-02-"]').getBoundingClientRect();
      const body = document.querySelector('.chat-body').getBoundingClientRect();
      return sep.top >= body.top - 1 && sep.bottom <= body.bottom + 1;`);
    // A scroll of the test's own before the jump has ended would be taken back by the jump.
    await viewStill();
  });

  await t.test('open and close a photo', async () => {
    await app.execute("document.querySelector('img.photo').scrollIntoView({ block: 'center' })");
    await app.waitFor("return document.querySelector('img.photo').complete && document.querySelector('img.photo').naturalWidth > 0");
    await shot('chat-media');
    await app.click('img.photo');
    await app.waitFor("return document.querySelector('.lightbox img')?.complete === true");
    await shot('lightbox');
    await app.click('.lightbox-close');
    await app.waitFor("return document.querySelector('.lightbox') === null");
  });

  await t.test('play the voice note', async () => {
    await app.execute("document.querySelector('.audio').scrollIntoView({ block: 'center' })");
    await app.click('.audio .audio-btn');
    await app.waitFor("return document.querySelector('.audio audio').currentTime > 0.5", { timeout: 15_000 }).catch(async (error) => {
      const note = await app.execute(`const a = document.querySelector('.audio audio');
        return { paused: a.paused, currentTime: a.currentTime, duration: a.duration, readyState: a.readyState,
          networkState: a.networkState, error: a.error?.code ?? null, button: document.querySelector('.audio .audio-btn').textContent }`);
      throw new Error(`${error.message}; the note: ${JSON.stringify(note)}`);
    });
    await shot('voice-note');
    await app.click('.audio .audio-btn');
  });

  await t.test('themes and palettes', async () => {
    await openSettings();
    for (const [theme, palette, name] of [
      ['Clásico', 'Claro', 'classic-claro'],
      ['Clásico', 'Oscuro', 'classic-oscuro'],
      ['ZelvantoChat', 'Noche', 'zelvantochat-noche'],
      ['ZelvantoChat', 'Crema', 'zelvantochat-crema'],
    ]) {
      await choose(theme, palette);
      await closeSheet();
      await shot(`theme-${name}`);
      await openSettings();
    }
    await choose('Faro', 'Atardecer');
    await closeSheet();
    assert.equal(await app.execute("return document.querySelector('.chat').classList.contains('has-theme-scene')"), true);
    await shot('theme-faro-atardecer');
  });

  await t.test('choose the participant and rename the chat', async () => {
    await openSettings();
    await app.execute(`[...document.querySelectorAll('.sheet .skin-options')[1].querySelectorAll('.skin-option')]
      .find((b) => b.textContent.includes('Luis')).click()`);
    await app.execute("document.querySelector('.sheet .field input').select()");
    await app.type('.sheet .field input', 'Chiloé 2024');
    await shot('settings-sheet');
    await app.click('.sheet .btn-primary');
    await app.waitFor("return document.querySelector('.sheet') === null");
    assert.equal(await text('.chat-header .name'), 'Chiloé 2024');
  });

  await t.test('go back and switch the language', async () => {
    await back(app);
    await app.click('.locale-switch button:nth-child(2)');
    await app.waitFor("return document.querySelector('.zv-open').textContent === 'Open a memory'");
    await shot('home-english');
  });

  await t.test('quit and start again: library, language and settings are kept', async () => {
    await app.stop({ keepHome: true });
    app = await launch(program, home);
    // The library is read after the first drawing.
    await app.waitFor("return document.querySelectorAll('.zv-body li').length === 1");
    assert.equal(await text('.zv-open'), 'Open a memory');
    assert.equal(await text('.zv-body li strong'), 'Ana y Luis');
    await app.click('.zv-body li button:first-child');
    await app.waitFor("return document.querySelector('.chat-body .messages') !== null");
    assert.equal(await text('.chat-header .name'), 'Chiloé 2024');
    assert.equal(await app.execute("return document.documentElement.getAttribute('data-skin')"), 'faro');
    assert.equal(await app.execute("return document.documentElement.style.getPropertyValue('--wa-bg')"), '#f6dfcf');
    await shot('after-restart');
    await back(app);
  });

  await t.test('remove the entry: the copy is gone and the index is empty', async () => {
    await app.click('.zv-body li button.remove');
    assert.match(await app.alertText(), /^Remove this memory/);
    await app.answerAlert(true);
    await app.waitFor("return document.querySelectorAll('.zv-body li').length === 0");
    assert.deepEqual(await readdir(library), ['index.json']);
    assert.equal(await readFile(path.join(library, 'index.json'), 'utf8'), '[]');
    await shot('home-removed');
  });
  t.diagnostic(`the full road took ${((Date.now() - started) / 1000).toFixed(1)} s`);
});
