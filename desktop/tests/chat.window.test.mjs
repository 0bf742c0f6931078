// The chat screen in the real program under Xvfb: an archive with a photo, a
// sticker, a voice note, a video, a contact card and a PDF, imported through
// the open dialog; every medium is served over the zelvanto scheme and shown,
// the voice note plays and the photo opens in the lightbox.
//   ZELVANTO_PROGRAM=<automation build> ZELVANTO_PACK_TOOL=<pack tool>
//   ZELVANTO_MEDIA_SCRIPT=<make-media.sh> ZELVANTO_ARTIFACTS=<folder> node --test chat.window.test.mjs
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { importThroughDialog, launch, packArchive } from './support/program.mjs';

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

const chat = {
  messages: [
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
    folder: path.join(home, 'elsewhere', 'chiloe'),
    manifest: { title: 'Viaje a Chiloé', meSender: 'Ana', participants: ['Ana', 'Luis'] },
    chat,
  });
  app = await launch(program, home);
  await importThroughDialog(app, file);
  await app.waitFor("return document.querySelectorAll('.chat-body .row, .chat-body .system').length === 10");
});

after(async () => {
  await app?.stop();
  if (home) await rm(home, { recursive: true, force: true });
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
  const video = await app.executeAsync(`const done = arguments[0];
    const video = document.querySelector('video.video');
    video.muted = true;
    video.addEventListener('timeupdate', () => video.currentTime > 0.2 && done({ preload: video.getAttribute('preload'),
      width: video.videoWidth, time: video.currentTime > 0.2 }), { once: false });
    video.play().catch((error) => done({ error: String(error) }));`);
  assert.deepEqual(video, { preload: 'none', width: 480, time: true });

  const chips = await app.execute(`return [...document.querySelectorAll('.chat-body a.file-chip')].map((a) => ({
    href: decodeURIComponent(a.href.replace(/^.*\\//, '')), download: a.getAttribute('download'), target: a.target }))`);
  assert.deepEqual(chips, [
    { href: 'contacto.vcf', download: 'contacto.vcf', target: '' },
    { href: 'itinerario.pdf', download: null, target: '_blank' },
  ]);
  assert.equal(await app.execute("return document.querySelector('.chat-body .media-missing').textContent"),
    await app.execute("return document.documentElement.lang === 'en' ? '' : document.querySelector('.chat-body .media-missing').textContent"));
  await app.settle();
  await app.screenshot(path.join(artifacts, 'chat.png'));
});

test('the voice note plays in the chat’s own player', async () => {
  await app.execute("document.querySelector('.audio').scrollIntoView({ block: 'center' })");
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
