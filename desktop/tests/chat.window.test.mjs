// The chat screen in the real program under Xvfb: an archive with a photo, a
// sticker, a voice note, a video, a contact card, a PDF and a theme of its
// own, imported through the open dialog. Every medium is served and shown,
// the voice note plays, the photo opens in the lightbox; search steps through
// hits, the date navigator jumps to a month, and the choices of the settings
// sheet survive a restart.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> ZELVANTO_ARTIFACTS=<folder> node --test chat.window.test.mjs
import assert from 'node:assert/strict';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { removeTree } from '../../shell/tests/webdriver/harness.mjs';
import { back, importThroughDialog, launch, packArchive } from './support/program.mjs';

const program = process.env.ZELVANTO_PROGRAM;
const packTool = process.env.ZELVANTO_PACK_TOOL;
const mediaScript = process.env.ZELVANTO_MEDIA_SCRIPT;
const artifacts = process.env.ZELVANTO_ARTIFACTS ?? tmpdir();

const message = (id, ts, sender, text, attachment) => ({
  id,
  ts,
  sender,
  kind: attachment ? 'media' : 'text',
  text,
  ...(attachment && { attachment }),
});

// Earlier months: three "Castro" hits for the search and months to jump to.
const earlier = [
  message(101, '2023-11-04T19:00:00', 'Luis', '¿Vamos a Castro en verano?'),
  message(102, '2023-11-04T19:05:00', 'Ana', 'Sí, a Castro y a Ancud'),
  message(103, '2023-12-24T23:59:00', 'Ana', '¡Feliz Navidad!'),
  message(104, '2024-01-15T08:30:00', 'Luis', 'Compré los pasajes a Castro'),
];

// A link of 200,000 characters without a blank: drawn in parts that are laid out only near the view.
const longLink = `https://example.org/${'chiloe/'.repeat(28_569)}`;

const chat = {
  messages: [
    ...earlier,
    { id: 1, ts: '2024-03-09T09:58:00', sender: null, kind: 'system', text: 'Los mensajes están cifrados de extremo a extremo.' },
    message(2, '2024-03-09T10:02:00', 'Ana', '¡Llegamos a Castro! Mira https://example.org/chiloe'),
    message(3, '2024-03-09T10:03:00', 'Luis', 'Qué vista', { fileName: 'foto.jpg', kind: 'image' }),
    message(4, '2024-03-09T10:04:00', 'Ana', '', { fileName: 'sticker.webp', kind: 'sticker' }),
    message(5, '2024-03-10T21:15:00', 'Luis', '', { fileName: 'nota-de-voz.ogg', kind: 'audio' }),
    message(6, '2024-03-10T21:16:00', 'Ana', 'El video del ferry', { fileName: 'video.webm', kind: 'video' }),
    message(7, '2024-03-10T21:17:00', 'Luis', '', { fileName: 'contacto.vcf', kind: 'vcard' }),
    message(8, '2024-03-10T21:18:00', 'Ana', 'El itinerario', { fileName: 'itinerario.pdf', kind: 'document' }),
    message(9, '2024-03-10T21:19:00', 'Luis', '', { fileName: 'perdida.jpg', kind: 'image', omitted: true }),
    { ...message(10, '2024-03-10T21:20:00', 'Ana', 'Nos vemos mañana'), edited: true },
    message(11, '2024-03-10T21:21:00', 'Luis', longLink),
  ],
};

let home;
let app;

before(async () => {
  assert.ok(program && packTool && mediaScript, 'ZELVANTO_PROGRAM, ZELVANTO_PACK_TOOL and ZELVANTO_MEDIA_SCRIPT must be set');
  home = await mkdtemp(path.join(tmpdir(), 'zelvanto-chat-test-'));
  const file = await packArchive({
    packTool,
    mediaScript,
    file: path.join(home, 'elsewhere', 'chiloe.zelvanto'),
    manifest: { title: 'Viaje a Chiloé', meSender: 'Ana', participants: ['Ana', 'Luis'] },
    chat,
    themes: ['faro'],
  });
  app = await launch(program, home);
  await importThroughDialog(app, file);
  await app.waitFor("return document.querySelectorAll('.chat-body .row, .chat-body .system').length === 15");
  // Once the chat's first frame is drawn, the photos near the view get their address, and the voice
  // notes and videos there their media elements.
  await app.waitFor(`return [...document.querySelectorAll('.chat-body img[data-src]')].every((image) => image.hasAttribute('src'))
    && document.querySelector('.chat-body span.video') === null
    && [...document.querySelectorAll('.chat-body .audio')].every((note) => note.querySelector('audio[src]') !== null)`);
});

after(async () => {
  await app?.stop();
  if (home) await removeTree(home);
});

// Waits for every image of the chat to load, answering their natural widths by class.
function loadedImages() {
  return app.executeAsync(`const done = arguments[0];
    const images = [...document.querySelectorAll('.chat-body img')];
    images.forEach((img) => { img.loading = 'eager'; });
    Promise.all(images.map((img) => img.decode().then(() => [img.className, img.naturalWidth], () => [img.className, 'error'])))
      .then(done);`);
}

test('the photo, the sticker, the video, the card and the PDF are served over the zelvanto scheme', async () => {
  // The players load through the shell's loopback relay, everything else from the scheme itself.
  const { relay, sources } = await app.execute(`return { relay: window.__zelvanto.mediaRelay,
    sources: [...document.querySelectorAll('.chat-body img, .chat-body video, .chat-body audio, .chat-body a.file-chip')]
      .map((element) => element.getAttribute('src') ?? element.getAttribute('href')) }`);
  assert.match(relay, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{64}\/$/);
  const scheme = 'zelvanto://localhost/';
  assert.deepEqual(sources.map((source) => (source.startsWith(relay) ? 'relay' : source.startsWith(scheme) ? 'scheme' : source)),
    ['scheme', 'scheme', 'relay', 'relay', 'scheme', 'scheme']);
  assert.deepEqual(await loadedImages(), [
    ['photo', 800],
    ['sticker-img', 260],
  ]);
  await app.settle();
  await app.screenshot(path.join(artifacts, 'chat.png'));
  const video = await app.executeAsync(`const done = arguments[0];
    const video = document.querySelector('video.video');
    video.muted = true;
    video.addEventListener('timeupdate', () => video.currentTime > 0.2 && done({ preload: video.getAttribute('preload'),
      controls: video.controls, width: video.videoWidth, time: video.currentTime > 0.2 }), { once: false });
    video.play().catch((error) => done({ error: String(error) }));`);
  assert.deepEqual(video, { preload: 'none', controls: true, width: 480, time: true });

  const chips = await app.execute(`return [...document.querySelectorAll('.chat-body a.file-chip')].map((a) => ({
    href: decodeURIComponent(a.href.replace(/^.*\\//, '')), download: a.getAttribute('download'), target: a.target }))`);
  assert.deepEqual(chips, [
    { href: 'contacto.vcf', download: 'contacto.vcf', target: '' },
    { href: 'itinerario.pdf', download: null, target: '_blank' },
  ]);
  assert.match(await app.execute("return document.querySelector('.chat-body .media-missing').textContent"), /^📎 /);
  await app.execute("document.querySelector('.chat-body').scrollTop = 1e6");
  await app.settle();
  await app.screenshot(path.join(artifacts, 'chat-end.png'));
});

test('a very long link is all there, as one link in a bubble no wider than its share, and selectable', async () => {
  await app.execute("document.getElementById('m11').scrollIntoView({ block: 'end' })");
  await app.settle();
  const link = await app.execute(`const row = document.getElementById('m11');
    const anchor = row.querySelector('.text a');
    const range = document.createRange();
    range.selectNodeContents(row.querySelector('.text'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    const selected = getSelection().toString();
    getSelection().removeAllRanges();
    return { href: anchor.getAttribute('href'), text: anchor.textContent, selected,
      parts: anchor.querySelectorAll('.text-part').length,
      share: row.querySelector('.bubble').getBoundingClientRect().width / row.getBoundingClientRect().width };`);
  assert.equal(link.href, longLink);
  assert.equal(link.text, longLink);
  assert.equal(link.selected, longLink);
  assert.ok(link.parts > 1, `${link.parts} parts`);
  assert.ok(link.share <= 0.78 + 1e-3, `the bubble takes ${link.share} of its row`);
});

test('the voice note shows its length, then plays in the chat’s own player', async () => {
  await app.execute("document.querySelector('.audio').scrollIntoView({ block: 'center' })");
  // The note lasts 4.05 s: its length shows before it is ever started.
  const shown = "return document.querySelector('.audio .audio-time').textContent";
  await app.waitFor(`${shown} === '0:04'`, { timeout: 10_000 }).catch(() => {});
  assert.equal(await app.execute(shown), '0:04');
  await app.click('.audio .audio-btn');
  const played = await app.executeAsync(`const done = arguments[0];
    const audio = document.querySelector('.audio audio');
    const started = Date.now();
    (function check() {
      if (audio.currentTime > 0.5) return done({ playing: !audio.paused, glyph: document.querySelector('.audio-btn').textContent });
      if (Date.now() - started > 10000) return done({ stuck: audio.currentTime, error: audio.error && audio.error.message });
      setTimeout(check, 100);
    })();`);
  assert.deepEqual(played, { playing: true, glyph: '❚❚' });
  await app.waitFor("return parseFloat(document.querySelector('.audio-fill').style.width) > 0", { timeout: 8000 });
  await app.screenshot(path.join(artifacts, 'chat-voice-note.png'));
  await app.click('.audio .audio-btn');
});

test('a photo opens in the lightbox; a click on the photo keeps it, Escape closes it', async () => {
  await app.execute("document.querySelector('img.photo').scrollIntoView({ block: 'center' })");
  await app.click('img.photo');
  await app.waitFor("return document.querySelector('.lightbox img')?.complete === true");
  await app.settle();
  await app.screenshot(path.join(artifacts, 'lightbox.png'));
  await app.click('.lightbox img');
  assert.equal(await app.execute("return document.querySelectorAll('.lightbox').length"), 1);
  await app.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))");
  await app.waitFor("return document.querySelector('.lightbox') === null");
});

const headerButton = (n) => `.chat-header .header-actions .hbtn:nth-child(${n})`;
const counter = () => app.execute("return document.querySelector('.search-count').textContent");
const flashed = () => app.execute("return [...document.querySelectorAll('.chat-body .flash')].map((e) => e.id)");

test('search counts the hits, steps through them and flashes each one', async () => {
  await app.click(headerButton(1));
  await app.type('.searchbar input', 'castro');
  await app.waitFor("return document.querySelector('.search-count').textContent === '1/4'");
  await app.waitFor("return document.querySelector('.chat-body .flash')?.id === 'm101'");
  await app.settle();
  await app.screenshot(path.join(artifacts, 'search.png'));
  await app.click('.searchbar .search-nav:nth-of-type(2)');
  await app.waitFor("return document.querySelector('.search-count').textContent === '2/4'");
  assert.ok((await flashed()).includes('m102'));
  // Backwards from the first hit wraps to the last.
  await app.click('.searchbar .search-nav:nth-of-type(1)');
  await app.click('.searchbar .search-nav:nth-of-type(1)');
  assert.equal(await counter(), '4/4');
  await app.click('.searchbar .search-close');
  assert.equal(await app.execute("return document.querySelector('.searchbar')"), null);
});

test('the date navigator lists the months and jumps to one', async () => {
  await app.click(headerButton(2));
  await app.waitFor("return document.querySelectorAll('.datenav-month').length > 0");
  const months = await app.execute(`return [...document.querySelectorAll('.datenav-year')].map((y) =>
    [y.querySelector('.datenav-ylabel').textContent, [...y.querySelectorAll('.datenav-month')].map((m) => m.textContent)])`);
  assert.equal(months.length, 2);
  assert.deepEqual(months.map(([year, list]) => [year, list.length]), [['2023', 2], ['2024', 2]]);
  await app.settle();
  await app.screenshot(path.join(artifacts, 'date-navigator.png'));
  await app.click('.datenav-year:nth-child(1) .datenav-month:nth-child(2)');
  await app.waitFor("return document.querySelector('.sheet-overlay') === null");
  // Once the view has come to rest, the December separator is in the middle of the message area,
  // or, near the chat's start where it cannot be, in the area scrolled to its top. A smooth scroll
  // passes those places on its way, so the place counts only once the view has stayed still.
  const landed = await app.executeAsync(`const done = arguments[0];
    const body = document.querySelector('.chat-body');
    let [last, still, since] = [Number.NaN, 0, performance.now()];
    (function frame() {
      if (body.scrollTop !== last) [last, still, since] = [body.scrollTop, 0, performance.now()];
      else still++;
      if (still < 10 || performance.now() - since < 1000) return requestAnimationFrame(frame);
      const sep = document.getElementById('day-2023-12-24').getBoundingClientRect();
      const view = body.getBoundingClientRect();
      done({ scrollTop: body.scrollTop, offMiddle: Math.round((sep.top + sep.bottom) / 2 - (view.top + view.bottom) / 2),
        inView: sep.top >= view.top && sep.bottom <= view.bottom });
    })();`);
  assert.ok(landed.inView && (Math.abs(landed.offMiddle) < 40 || landed.scrollTop === 0), JSON.stringify(landed));
});

test('theme, palette and participant are stored at once, the name by Save, and all survive a restart', async () => {
  // The blur behind the bubbles is there only under a theme that blurs (Faro: 4px).
  const bubbleBlur = () => app.execute("return getComputedStyle(document.querySelector('.bubble')).getPropertyValue('backdrop-filter')");
  assert.equal(await bubbleBlur(), 'none');
  await app.click(headerButton(3));
  await app.waitFor("return document.querySelector('.sheet .skin-option') !== null");
  const chooseSkin = (label) => app.execute(`[...document.querySelectorAll('.sheet .skin-options')[0].querySelectorAll('.skin-option')]
    .find((b) => b.querySelector('.skin-label').textContent === arguments[0]).click()`, [label]);
  await chooseSkin('Faro');
  await app.waitFor("return document.documentElement.getAttribute('data-skin') === 'faro'");
  assert.equal(await bubbleBlur(), 'blur(4px)');
  await app.waitFor("return document.querySelectorAll('.sheet .palette-dot').length === 3");
  await app.click('.sheet .palette-dot[title="Atardecer"]');
  await app.waitFor("return document.documentElement.style.getPropertyValue('--wa-bg') === '#f6dfcf'");
  // Participants: the second skin-options group.
  await app.execute(`[...document.querySelectorAll('.sheet .skin-options')[1].querySelectorAll('.skin-option')]
    .find((b) => b.textContent.includes('Luis')).click()`);
  await app.execute(`const input = document.querySelector('.sheet .field input');
    input.select();`);
  await app.type('.sheet .field input', ' Chiloé 2024');
  await app.settle();
  await app.screenshot(path.join(artifacts, 'settings-sheet.png'));
  await app.click('.sheet .btn-primary');
  await app.waitFor("return document.querySelector('.sheet') === null");
  assert.equal(await app.execute("return document.querySelector('.chat-header .name').textContent"), 'Chiloé 2024');
  assert.equal(await app.execute("return document.querySelector('.chat').classList.contains('has-theme-scene')"), true);
  await app.execute("document.querySelector('.chat-body').scrollTop = 0");
  await app.settle();
  await app.screenshot(path.join(artifacts, 'chat-carried-theme.png'));

  const home = app.home;
  await app.stop({ keepHome: true });
  app = await launch(program, home);
  // The library is read after the first drawing.
  await app.waitFor("return document.querySelectorAll('.zv-body li').length === 1");
  await app.click('.zv-body li button:first-child');
  await app.waitFor("return document.querySelector('.chat-body .messages') !== null");
  assert.equal(await app.execute("return document.documentElement.getAttribute('data-skin')"), 'faro');
  assert.equal(await app.execute("return document.documentElement.style.getPropertyValue('--wa-bg')"), '#f6dfcf');
  assert.equal(await app.execute("return document.querySelector('.chat-header .name').textContent"), 'Chiloé 2024');
  // Luis is the user now: his messages are the outgoing ones.
  assert.equal(await app.execute("return document.getElementById('m101').classList.contains('out')"), true);
  await back(app);
});
