// The chat screen in the real window under data that stretches it: a title of 4,200 characters,
// three participants, two carried themes with long hints and a link that hides a right-to-left
// override; at the window's first size and made smaller. Screenshots go to ZELVANTO_ARTIFACTS.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> ZELVANTO_ARTIFACTS=<folder> node --test screens.window.test.mjs
import assert from 'node:assert/strict';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { importThroughDialog, launch, packArchive } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();

const title = 'Las vacaciones en Chiloé con toda la familia y los amigos de siempre, '.repeat(61).slice(0, 4200);
const spoof = 'https://evil.example/\u202emoc.oknab-im//:sptth';
const message = (id, ts, sender, text) => ({ id, ts, sender, kind: 'text', text });
const chat = {
  messages: [
    message(1, '2024-03-09T10:02:00', 'Ana', '¡Llegamos a Castro!'),
    message(2, '2024-03-09T10:03:00', 'Luis', `Paga aquí: ${spoof} antes del viernes`),
    message(3, '2024-03-09T10:04:00', 'Marta', 'Qué lindo el muelle'),
  ],
};

let home;
let app;

before(async () => {
  assert.ok(program && packTool && mediaScript, 'ZELVANTO_PROGRAM, ZELVANTO_PACK_TOOL and ZELVANTO_MEDIA_SCRIPT must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-screens-test-'));
  const file = await packArchive({
    packTool,
    mediaScript,
    file: path.join(home, 'elsewhere', 'familia.zelvanto'),
    manifest: { title, meSender: 'Ana', participants: ['Ana', 'Luis', 'Marta'] },
    chat,
    themes: ['bosque', 'marea'],
  });
  app = await launch(program, home);
  await importThroughDialog(app, file);
  await app.waitFor("return document.querySelectorAll('.chat-body .row').length === 3");
});

after(async () => {
  await app?.stop();
  if (home) await removeTree(home);
});

async function resize(width, height) {
  await app.driver.request('POST', app.route('/window/rect'), { width, height });
  await app.waitFor('return window.innerWidth === arguments[0] && window.innerHeight === arguments[1]', { args: [width, height] });
  await app.settle();
}

// Whether a click at the element's middle reaches it: inside the window and covered by nothing.
const reachable = (selector) =>
  app.execute(`const element = document.querySelector(arguments[0]);
    const { left, right, top, bottom } = element.getBoundingClientRect();
    const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
    return top >= 0 && bottom <= innerHeight && left >= 0 && right <= innerWidth && element.contains(hit);`, [selector]);

const sizes = [
  [800, 600],
  [640, 480],
];

test('the long title keeps the header on one line with every button in the window', async () => {
  for (const [width, height] of sizes) {
    await resize(width, height);
    const layout = await app.execute(`const header = document.querySelector('.chat-header').getBoundingClientRect();
      const name = document.querySelector('.chat-title .name');
      return { header: header.height, body: document.querySelector('.chat-body').getBoundingClientRect().top,
        cut: name.scrollWidth > name.clientWidth, ellipsis: getComputedStyle(name).textOverflow };`);
    assert.ok(layout.header < 70, `the header is ${layout.header} px high at ${width} × ${height}`);
    assert.ok(layout.body <= layout.header + 1);
    assert.deepEqual([layout.cut, layout.ellipsis], [true, 'ellipsis']);
    for (const button of ['.hbtn.back', '.header-actions .hbtn:nth-child(1)', '.header-actions .hbtn:nth-child(3)']) {
      assert.ok(await reachable(`.chat-header ${button}`), `${button} at ${width} × ${height}`);
    }
  }
  await app.screenshot(path.join(artifacts, 'chat-long-title-640x480.png'));
});

test('a link with a right-to-left override shows its characters in the order written', async () => {
  const link = await app.execute(`const link = document.querySelector('.chat-body .text a');
    const boxes = [];
    const walker = document.createTreeWalker(link, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let index = 0; index < node.textContent.length; index += 1) {
        const range = document.createRange();
        range.setStart(node, index);
        range.setEnd(node, index + 1);
        const { left, top, bottom } = range.getBoundingClientRect();
        boxes.push({ left, middle: (top + bottom) / 2 });
      }
    }
    // In reading order: rightwards along a line, then down to the next one where the link wraps.
    const ordered = boxes.every((box, i) => {
      if (i === 0) return true;
      const before = boxes[i - 1];
      return Math.abs(box.middle - before.middle) < 6 ? box.left > before.left : box.middle > before.middle;
    });
    return { href: link.getAttribute('href'), text: link.textContent, ordered, boxes: ordered ? null : boxes };`);
  assert.deepEqual(link, { href: spoof, text: 'https://evil.example/U+202Emoc.oknab-im//:sptth', ordered: true, boxes: null });
});

test('the settings sheet fits the window, scrolls inside, and Save stays reachable', async () => {
  for (const [width, height] of sizes) {
    await resize(width, height);
    await app.click('.chat-header .header-actions .hbtn:nth-child(3)');
    await app.waitFor("return document.querySelector('.sheet .btn-primary') !== null");
    await app.settle();
    const sheet = await app.execute("const { top, bottom } = document.querySelector('.sheet').getBoundingClientRect(); return { top, bottom };");
    assert.ok(sheet.top >= 0 && sheet.bottom <= height + 0.5, `the sheet spans ${sheet.top}–${sheet.bottom} in ${width} × ${height}`);
    assert.ok(await reachable('.sheet h2'), `heading at ${width} × ${height}`);
    assert.ok(await reachable('.sheet label.field input'), `name field at ${width} × ${height}`);
    assert.ok(await reachable('.sheet .btn-primary'), `Save at ${width} × ${height}`);
    if (width === 640) await app.screenshot(path.join(artifacts, 'settings-sheet-640x480.png'));

    await app.execute("const sheet = document.querySelector('.sheet'); sheet.scrollTop = sheet.scrollHeight;");
    await app.settle();
    assert.ok(await reachable('.sheet .field:nth-last-child(2) .skin-option:last-child'), `last participant at ${width} × ${height}`);
    if (width === 640) await app.screenshot(path.join(artifacts, 'settings-sheet-640x480-end.png'));
    await app.click('.sheet .btn-secondary');
    await app.waitFor("return document.querySelector('.sheet-overlay') === null");
  }
});
