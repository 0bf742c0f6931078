import { act, fireEvent, render } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';
import type { Attachment } from '../types';
import { AttachmentView } from './AttachmentView';
import { DesktopMedia } from './DesktopMedia';
import { describeElement } from '../test/dom';
import { playerAt } from '../chat/nearMedia';

const base = 'zelvanto://localhost/0123456789abcdef/';
const media = new DesktopMedia('0123456789abcdef', [
  'foto.jpg',
  'hola.webp',
  'nota.opus',
  'clip.mp4',
  'Ana Pérez.vcf',
  'acta final.pdf',
  'factura\u202efdp.exe',
  'dos\nlíneas.pdf',
  'página.html',
  'dibujo.svg',
  'datos',
  'NOTAS.TXT',
]);

function show(att: Partial<Attachment>, locale: 'es' | 'en' = 'es') {
  const onOpenImage = vi.fn();
  const { container } = render(
    <AttachmentView att={{ fileName: '', kind: '', omitted: false, ...att }} media={media} locale={locale} onOpenImage={onOpenImage} />,
  );
  return { root: container.firstElementChild as HTMLElement, container, onOpenImage };
}

describe('lines for attachments that cannot be shown', () => {
  test.each([
    { why: 'omitted, without its name', att: { fileName: 'foto.jpg', kind: 'image', omitted: true }, locale: 'es', line: '📎 Multimedia no incluida en la exportación' },
    { why: 'omitted, in English', att: { fileName: 'nada.jpg', kind: 'image', omitted: true }, locale: 'en', line: '📎 Media not included in the export' },
    { why: 'a name only in another letter case', att: { fileName: 'FOTO.jpg', kind: 'image' }, locale: 'es', line: '📎 Archivo no encontrado: FOTO.jpg' },
    { why: 'a name not in the archive', att: { fileName: 'otra.pdf', kind: 'document' }, locale: 'en', line: '📎 File not found: otra.pdf' },
  ] as const)('$why', ({ att, locale, line }) => {
    const { root, container } = show(att, locale);
    expect(container.children).toHaveLength(1);
    expect(root.className).toBe('media-missing');
    expect(root.textContent).toBe(line);
  });

  test('a name of megabytes is there whole, drawn in parts', () => {
    const name = `${'x'.repeat(1024 * 1024)}.jpg`;
    const { root } = show({ fileName: name, kind: 'image' });
    expect(root.textContent).toBe(`📎 Archivo no encontrado: ${name}`);
    expect(root.querySelectorAll('.text-part').length).toBeGreaterThan(1);
  });
});

// A name cannot show another extension than it has, nor break its line: it is isolated from the
// text around it and its control characters are named by their code points.
test.each([
  { why: 'a right-to-left override on a chip', att: { fileName: 'factura\u202efdp.exe', kind: 'document' }, shown: '📄 facturaU+202Efdp.exe' },
  { why: 'a line break on a contact card', att: { fileName: 'dos\nlíneas.pdf', kind: 'vcard' }, shown: '👤 dosU+000Alíneas.pdf' },
  { why: 'controls in a missing file', att: { fileName: 'a\u2067b\tc.jpg', kind: 'image' }, shown: '📎 Archivo no encontrado: aU+2067bU+0009c.jpg' },
])('file names: $why', ({ att, shown }) => {
  const { root } = show(att);
  expect(root.textContent).toBe(shown);
  const name = root.querySelector('bdi.file-name')!;
  expect(Array.from(name.querySelectorAll('.bidi-control'), (control) => control.textContent)).toEqual(shown.match(/U\+[0-9A-F]{4}/g));
});

// The viewer window shows photos, audio, PDFs and plain text; any other file is offered for saving.
test.each([
  ['página.html', false],
  ['dibujo.svg', false],
  ['datos', false],
  ['NOTAS.TXT', true],
  ['acta final.pdf', true],
])('a file chip of %j opens in the viewer: %s', (fileName, viewed) => {
  const { root } = show({ fileName, kind: 'document' });
  expect(root.hasAttribute('target')).toBe(viewed);
  expect(root.getAttribute('download')).toBe(viewed ? null : fileName);
});

describe('views by kind', () => {
  test('a photo loads lazily and opens the lightbox with its address', () => {
    const { root, onOpenImage } = show({ fileName: 'foto.jpg', kind: 'image' });
    expect(describeElement(root)).toEqual({ tag: 'img', class: 'photo', 'data-src': `${base}foto.jpg`, alt: '', loading: 'lazy' });
    fireEvent.click(root);
    expect(onOpenImage).toHaveBeenCalledExactlyOnceWith(`${base}foto.jpg`);
  });

  test('a sticker loads lazily and a click does nothing', () => {
    const { root, onOpenImage } = show({ fileName: 'hola.webp', kind: 'sticker' });
    expect(describeElement(root)).toEqual({ tag: 'img', class: 'sticker-img', 'data-src': `${base}hola.webp`, alt: '', loading: 'lazy' });
    fireEvent.click(root);
    expect(onOpenImage).not.toHaveBeenCalled();
  });

  test('a voice note plays in the audio player, its address waiting for the chat to make it', () => {
    const { root } = show({ fileName: 'nota.opus', kind: 'audio' });
    expect([root.className, root.getAttribute('data-src'), root.querySelector('audio')]).toEqual(['audio', `${base}nota.opus`, null]);
  });

  test('a video: a block of its size holds the address until the chat makes the video; far and never started, the block again', () => {
    const load = vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
    const { container } = show({ fileName: 'clip.mp4', kind: 'video' });
    const shown = () => container.firstElementChild as HTMLElement;
    const standIn = { tag: 'span', class: 'video', 'data-src': `${base}clip.mp4` };
    expect(describeElement(shown())).toEqual(standIn);
    const player = playerAt(shown())!;
    const release = () => {
      let released: boolean | undefined;
      act(() => {
        released = player.release();
      });
      return released;
    };
    act(() => player.make());
    const video = shown();
    expect(describeElement(video)).toEqual({ tag: 'video', class: 'video', preload: 'none', src: `${base}clip.mp4`, controls: '' });
    // Started, it stays; back at its start and paused, it lets its player go.
    Object.defineProperty(video, 'currentTime', { value: 3, configurable: true });
    expect([release(), shown()]).toEqual([false, video]);
    Object.defineProperty(video, 'currentTime', { value: 0 });
    expect(release()).toBe(true);
    expect([describeElement(shown()), load.mock.instances]).toEqual([standIn, [video]]);
    expect(video.hasAttribute('src')).toBe(false);
  });

  test('a contact card downloads under its entry name', () => {
    const { root } = show({ fileName: 'Ana Pérez.vcf', kind: 'vcard' });
    expect(describeElement(root)).toEqual({ tag: 'a', class: 'file-chip', href: `${base}Ana%20P%C3%A9rez.vcf`, download: 'Ana Pérez.vcf' });
    expect(root.textContent).toBe('👤 Ana Pérez.vcf');
  });

  test('with a media relay only the audio and the video load through it', () => {
    const relay = 'http://127.0.0.1:4711/00ff/';
    window.__zelvanto = { invoke: async () => null, mediaRelay: relay };
    const sources = (
      [
        ['foto.jpg', 'image'],
        ['hola.webp', 'sticker'],
        ['nota.opus', 'audio'],
        ['clip.mp4', 'video'],
        ['Ana Pérez.vcf', 'vcard'],
        ['acta final.pdf', 'document'],
      ] as const
    ).map(([fileName, kind]) => {
      const element = show({ fileName, kind }).root;
      const loaded = element.querySelector('audio') ?? element;
      return loaded.getAttribute('data-src') ?? loaded.getAttribute('src') ?? loaded.getAttribute('href');
    });
    expect(sources).toEqual([
      `${base}foto.jpg`,
      `${base}hola.webp`,
      `${relay}0123456789abcdef/nota.opus`,
      `${relay}0123456789abcdef/clip.mp4`,
      `${base}Ana%20P%C3%A9rez.vcf`,
      `${base}acta%20final.pdf`,
    ]);
  });

  test.each(['document', 'unknown', '', 'Image'])('kind %j is a file that opens in a new browsing context', (kind) => {
    const { root } = show({ fileName: 'acta final.pdf', kind });
    expect(describeElement(root)).toEqual({
      tag: 'a',
      class: 'file-chip',
      href: `${base}acta%20final.pdf`,
      target: '_blank',
      rel: 'noopener noreferrer',
    });
    expect(root.textContent).toBe('📄 acta final.pdf');
  });
});
