import { fireEvent, render, screen } from '@testing-library/react';
import type { ComponentProps } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { DesktopMedia } from '../media/DesktopMedia';
import { builtinThemes } from '../theme/builtinThemes';
import { layEveryDay } from '../test/dom';
import { carriedTheme, palette } from '../test/themes';
import { ChatScreen } from './ChatScreen';

const media = new DesktopMedia('0123456789abcdef', ['foto.jpg', 'hola.webp']);
const garden = carriedTheme('garden', [palette('dawn', 'light', { 'wa-bg': '#fafafa' })], {
  scene: { html: '<div></div>', css: '' },
});

let nextId = 1;
function message(ts: string, fields: Record<string, unknown> = {}) {
  return { id: nextId++, ts, sender: 'Ana', kind: 'text', text: 'hola', ...fields };
}

function chat(props: Partial<ComponentProps<typeof ChatScreen>> = {}, { laid = true } = {}) {
  const all: ComponentProps<typeof ChatScreen> = {
    messages: [],
    media,
    meSender: 'Ana',
    baseConfig: { title: 'Luis' },
    settings: {},
    onSettings: vi.fn(),
    locale: 'es',
    skin: 'classic',
    paletteId: 'claro',
    carriedThemes: [],
    participants: ['Ana', 'Luis'],
    onBack: vi.fn(),
    ...props,
  };
  const view = render(<ChatScreen {...all} />);
  if (laid) layEveryDay(view.container);
  const root = view.container.firstElementChild as HTMLElement;
  const body = root.querySelector('main.chat-body') as HTMLElement;
  return { ...view, root, body, props: all };
}

/** Puts the message area at a scroll position and sends the scroll event. */
function scrollTo(body: HTMLElement, { height, top, client }: { height: number; top: number; client: number }) {
  Object.defineProperty(body, 'scrollHeight', { configurable: true, value: height });
  Object.defineProperty(body, 'clientHeight', { configurable: true, value: client });
  body.scrollTop = top;
  fireEvent.scroll(body);
}

function childClasses(element: Element) {
  return Array.from(element.children).map((child) => `${child.tagName.toLowerCase()}.${child.className}`);
}

describe('layout', () => {
  test('every part in its place while all of them show', () => {
    const { root, body } = chat({
      skin: 'garden',
      paletteId: 'dawn',
      carriedThemes: [garden],
      messages: [message('2024-03-05T10:00:00', { attachment: { fileName: 'foto.jpg', kind: 'image' } })],
    });
    fireEvent.click(screen.getByLabelText('Buscar'));
    fireEvent.click(screen.getByLabelText('Ir a fecha'));
    fireEvent.click(screen.getByLabelText('Personalizar'));
    fireEvent.click(root.querySelector('img.photo')!);
    scrollTo(body, { height: 2000, top: 0, client: 500 });

    expect(root.className).toBe('chat has-theme-scene');
    expect(childClasses(root)).toEqual([
      'iframe.theme-scene',
      'header.chat-header',
      'div.searchbar',
      'main.chat-body',
      'button.fab-down',
      'div.lightbox',
      'div.sheet-overlay',
      'div.sheet-overlay',
    ]);
    expect(root.querySelectorAll('.sheet-overlay > .sheet')[0]!.className).toBe('sheet datenav');
    expect(childClasses(root.querySelector('header')!)).toEqual(['button.hbtn back', 'div.avatar', 'div.chat-title', 'div.header-actions']);
    expect(childClasses(body)).toEqual(['div.messages']);
  });

  test('at opening: header and message area only, at the top, nothing scrolled', () => {
    const scrolled = vi.fn();
    const { scrollTo: elementScrollTo, scrollIntoView } = Element.prototype;
    Element.prototype.scrollTo = scrolled;
    Element.prototype.scrollIntoView = scrolled;
    try {
      const { root, body } = chat({ messages: [message('2024-03-05T10:00:00')] });
      expect(root.className).toBe('chat');
      expect(childClasses(root)).toEqual(['header.chat-header', 'main.chat-body']);
      expect(body.scrollTop).toBe(0);
      expect(scrolled).not.toHaveBeenCalled();
    } finally {
      Element.prototype.scrollTo = elementScrollTo;
      Element.prototype.scrollIntoView = scrollIntoView;
    }
  });

  test.each([
    { why: 'a carried theme without a scene', skin: 'plain', carried: [carriedTheme('plain', [palette('p', 'light')])], scene: false },
    { why: 'a skin that no carried theme has', skin: 'classic', carried: [garden], scene: false },
    // Only the carried themes are searched, so a carried theme shadowed by a built-in one still shows its scene.
    { why: 'a carried theme with a built-in id', skin: 'classic', carried: [{ ...garden, id: 'classic' }], scene: true },
  ])('$why: scene $scene', ({ skin, carried, scene }) => {
    const { root } = chat({ skin, carriedThemes: carried });
    expect(root.classList.contains('has-theme-scene')).toBe(scene);
    expect(root.querySelector('iframe.theme-scene') !== null).toBe(scene);
  });
});

describe('header', () => {
  test.each([
    { why: 'the title', settings: {}, name: 'Luis', subtitle: null, avatar: 'L' },
    { why: 'the stored name and subtitle', settings: { displayName: 'Mi Luis', subtitle: 'desde 2019' }, name: 'Mi Luis', subtitle: 'desde 2019', avatar: 'M' },
    { why: 'an emptied name falls back to the title', settings: { displayName: '', subtitle: '' }, name: 'Luis', subtitle: null, avatar: 'L' },
    { why: 'a name that begins with an emoji', settings: { displayName: '🐢 Tortuga' }, name: '🐢 Tortuga', subtitle: null, avatar: '🐢' },
  ])('$why', ({ settings, name, subtitle, avatar }) => {
    const { root } = chat({ settings });
    expect(root.querySelector('.chat-title .name')!.textContent).toBe(name);
    expect(root.querySelector('.chat-title .subtitle')?.textContent ?? null).toBe(subtitle);
    expect(root.querySelector('.avatar')!.textContent).toBe(avatar);
  });

  test('an empty name shows the heart', () => {
    const { root } = chat({ baseConfig: { title: '' } });
    expect(root.querySelector('.avatar')!.textContent).toBe('♡');
  });

  test.each([
    { locale: 'es' as const, labels: ['Volver a mis zelvantos', 'Buscar', 'Ir a fecha', 'Personalizar'] },
    { locale: 'en' as const, labels: ['Back to my memories', 'Search', 'Jump to date', 'Customize'] },
  ])('buttons with their glyphs and labels in $locale', ({ locale, labels }) => {
    const { root, props } = chat({ locale });
    const buttons = Array.from(root.querySelectorAll('header button'));
    expect(buttons.map((button) => button.textContent)).toEqual(['←', '🔍', '📅', '⚙']);
    expect(buttons.map((button) => button.getAttribute('aria-label'))).toEqual(labels);
    fireEvent.click(buttons[0]!);
    expect(props.onBack).toHaveBeenCalledTimes(1);
  });

  test('no back button without a back action', () => {
    const { root } = chat({ onBack: undefined });
    expect(root.querySelector('.back')).toBeNull();
  });
});

describe('layers', () => {
  test.each([
    { label: 'Buscar', layer: '.searchbar', close: () => fireEvent.click(screen.getByLabelText('Cerrar búsqueda')) },
    { label: 'Ir a fecha', layer: '.datenav', close: (root: HTMLElement) => fireEvent.click(root.querySelector('.sheet-overlay')!) },
    { label: 'Personalizar', layer: '.sheet-overlay', close: () => fireEvent.click(screen.getByText('Cancelar')) },
  ])('$layer opens from its button, stays open on a second press, and closes through its own action', ({ label, layer, close }) => {
    const { root } = chat();
    fireEvent.click(screen.getByLabelText(label));
    fireEvent.click(screen.getByLabelText(label));
    expect(root.querySelectorAll(layer)).toHaveLength(1);
    expect(root.querySelectorAll('.searchbar, .sheet-overlay')).toHaveLength(1);
    close(root);
    expect(root.querySelector(layer)).toBeNull();
  });

  test('the settings sheet gets the title as default name, the themes, the palettes of the active theme and the participants', () => {
    const dusk = carriedTheme('dusk', [palette('day', 'light')]);
    const { root, props } = chat({ skin: 'zelvantochat', paletteId: 'noche', carriedThemes: [dusk], settings: { subtitle: 's' }, locale: 'en' });
    fireEvent.click(screen.getByLabelText('Customize'));
    const texts = (selector: string) => Array.from(root.querySelectorAll(selector)).map((element) => element.textContent);
    expect(Array.from(root.querySelectorAll<HTMLInputElement>('.sheet input')).map((input) => input.value)).toEqual(['Luis', 's']);
    expect(texts('.skin-option .skin-label')).toEqual(['Clásico', 'ZelvantoChat', 'Tema dusk', 'Ana', 'Luis']);
    expect(texts('.skin-option.active .skin-label')).toEqual(['ZelvantoChat', 'Ana']);
    const dots = Array.from(root.querySelectorAll('.palette-dot'));
    expect(dots).toHaveLength(builtinThemes[1]!.palettes.length);
    expect(root.querySelector('.palette-dot.active')!.getAttribute('aria-label')).toBe('Noche');
    fireEvent.click(screen.getByText('Tema dusk'));
    expect(props.onSettings).toHaveBeenCalledExactlyOnceWith({ skin: 'dusk' });
  });

  test('a photo opens the lightbox with its address; Escape closes it', () => {
    const { root } = chat({ messages: [message('2024-03-05T10:00:00', { attachment: { fileName: 'foto.jpg', kind: 'image' } })] });
    fireEvent.click(root.querySelector('img.photo')!);
    expect(root.querySelector('.lightbox img')!.getAttribute('src')).toBe(media.url('foto.jpg'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(root.querySelector('.lightbox')).toBeNull();
  });
});

describe('rows', () => {
  test('a separator before the first message of each day, again when the day comes back', () => {
    const { root } = chat({
      messages: [
        { ...message('2024-03-05T09:05:00'), id: 1 },
        { ...message('2024-03-05T23:00:00'), id: 2 },
        { ...message('2024-03-06T08:00:00'), id: 'b3' },
        { ...message('2024-03-05T10:00:00'), id: 4 },
      ],
    });
    const column = root.querySelector('.chat-body > .messages')!;
    expect(Array.from(column.querySelectorAll('.day > *'), (child) => `${child.className}#${child.id}`)).toEqual([
      'date-sep#day-2024-03-05',
      'row out#m1',
      'row out#m2',
      'date-sep#day-2024-03-06',
      'row out#mb3',
      'date-sep#day-2024-03-05',
      'row out#m4',
    ]);
    expect(column.querySelector('.date-sep')!.innerHTML).toBe('<span>5 de marzo de 2024</span>');
    expect(document.getElementById('day-2024-03-05')).toBe(column.querySelector('.date-sep'));
    expect(column.querySelector('#m1 .time')!.textContent).toBe('09:05');
  });

  test('separators in English', () => {
    const { root } = chat({ locale: 'en', messages: [message('2024-03-05T09:05:00')] });
    expect(root.querySelector('.date-sep')!.textContent).toBe('March 5, 2024');
  });

  test.each([
    { why: 'the same sender', sender: 'Ana', me: 'Ana', side: 'out' },
    { why: 'another letter case and blanks', sender: '  aNA\u00a0', me: 'Ana', side: 'out' },
    { why: 'the user participant with blanks', sender: 'ana', me: ' ANA ', side: 'out' },
    { why: 'another participant', sender: 'Luis', me: 'Ana', side: 'in' },
    { why: 'a sender outside the participants', sender: 'Eva', me: 'Ana', side: 'in' },
    { why: 'no sender with an empty meSender', sender: undefined, me: '', side: 'out' },
    { why: 'a null sender with an empty meSender', sender: null, me: '', side: 'out' },
    { why: 'no sender', sender: undefined, me: 'Ana', side: 'in' },
  ])('$why: $side', ({ sender, me, side }) => {
    const { root } = chat({ meSender: me, messages: [message('2024-03-05T09:05:00', { sender })] });
    expect(root.querySelector('.row')!.className).toBe(`row ${side}`);
    expect(root.querySelector('.bubble')!.className).toBe(`bubble ${side}`);
  });

  test('a system line shows only its text, an empty one an empty chip', () => {
    const { root } = chat({
      messages: [
        { ...message('2024-03-05T09:05:00', { kind: 'system', text: 'Ana creó el grupo', edited: true, attachment: { fileName: 'foto.jpg', kind: 'image' } }), id: 's1' },
        { ...message('2024-03-05T09:06:00', { kind: 'system', text: undefined }), id: 's2' },
      ],
    });
    const lines = Array.from(root.querySelectorAll('.day > :not(.date-sep)')).map((line) => line.outerHTML);
    expect(lines).toEqual(['<div class="system" id="ms1"><span>Ana creó el grupo</span></div>', '<div class="system" id="ms2"><span></span></div>']);
  });

  test('a bubble holds the attachment, the text with its links, then the edited mark and the time', () => {
    const { root } = chat({
      messages: [
        message('2024-03-05T09:05:00', {
          text: 'mira https://a.es/x).\notra línea',
          edited: true,
          attachment: { fileName: 'foto.jpg', kind: 'image' },
        }),
      ],
    });
    const bubble = root.querySelector('.bubble')!;
    // The line break is kept: this text needs its white space.
    expect(childClasses(bubble)).toEqual(['img.photo', 'div.text keep-spaces', 'div.meta']);
    expect(bubble.querySelector('.text')!.innerHTML).toBe(
      '<span>mira </span><a href="https://a.es/x)." target="_blank" rel="noopener noreferrer" dir="ltr">https://a.es/x).</a><span>\notra línea</span>',
    );
    expect(bubble.querySelector('.meta')!.innerHTML).toBe('<span class="edited">editado</span><span class="time">09:05</span>');
  });

  test('a very long text and link are drawn whole, in parts, each piece still one span or one link; a system line too', () => {
    const words = 'palabra '.repeat(10_000);
    const link = `https://a.es/${'x'.repeat(50_000)}`;
    const { root } = chat({
      messages: [
        message('2024-03-05T09:05:00', { text: `${words}${link}` }),
        message('2024-03-05T09:06:00', { kind: 'system', text: words }),
      ],
    });
    const text = root.querySelector('.text')!;
    expect(text.className).toBe('text');
    const [plain, anchor] = Array.from(text.children);
    expect([plain!.outerHTML.slice(0, 6), anchor!.getAttribute('href')]).toEqual(['<span>', link]);
    const chip = root.querySelector('.system')!.children;
    expect(chip.length).toBe(1);
    for (const [piece, whole] of [[plain!, words], [anchor!, link], [chip[0]!, words]] as const) {
      expect(piece.children.length).toBeGreaterThan(1);
      expect(Array.from(piece.children).every((part) => part.className === 'text-part')).toBe(true);
      expect(piece.textContent).toBe(whole);
    }
  });

  test.each([
    { why: 'an attachment without text', fields: { text: '', attachment: { fileName: 'foto.jpg', kind: 'image' } }, bubble: 'bubble in', parts: ['img.photo', 'div.meta'] },
    { why: 'a sticker with a caption', fields: { text: '¡ja!', attachment: { fileName: 'hola.webp', kind: 'sticker' } }, bubble: 'bubble in sticker', parts: ['img.sticker-img', 'div.text', 'div.meta'] },
    { why: 'a sticker that is missing', fields: { text: '', attachment: { fileName: 'x.webp', kind: 'sticker' } }, bubble: 'bubble in sticker', parts: ['div.media-missing', 'div.meta'] },
    { why: 'text only', fields: { edited: false }, bubble: 'bubble in', parts: ['div.text', 'div.meta'] },
  ])('$why', ({ fields, bubble, parts }) => {
    const { root } = chat({ meSender: 'Luis', messages: [message('2024-03-05T09:05:00', fields)] });
    const element = root.querySelector('.bubble')!;
    expect(element.className).toBe(bubble);
    expect(childClasses(element)).toEqual(parts);
    expect(element.querySelector('.meta')!.innerHTML).toBe('<span class="time">09:05</span>');
  });
});

describe('data that breaks the requirements', () => {
  test.each([null, { messages: [] }, 'x'])('messages %j: an empty chat', (messages) => {
    const { root } = chat({ messages });
    expect(root.querySelector('.messages')!.children).toHaveLength(0);
  });

  test('equal ids, time stamps and texts of the wrong type, a manifest without its keys: the chat still shows', () => {
    const errors = vi.spyOn(console, 'error');
    const { root } = chat({
      meSender: undefined as unknown as string,
      baseConfig: {} as { title: string },
      participants: 'Ana' as unknown as string[],
      messages: [
        { id: 1, ts: '2024-03-05T09:05:00', sender: 'Ana', kind: 'text', text: 'a' },
        { id: 1, ts: '2024-03-05T09:06:00', sender: 'Ana', kind: 'text', text: 'b' },
        { id: 2, ts: 1709629560, sender: 3, kind: 'text', text: { b: 1 } },
        7,
      ],
    });
    expect(errors).not.toHaveBeenCalled();
    expect(root.querySelector('.name')!.textContent).toBe('');
    expect(root.querySelector('.avatar')!.textContent).toBe('♡');
    const column = root.querySelector('.messages')!;
    expect(Array.from(column.querySelectorAll('.day > *'), (child) => `${child.className}#${child.id}`)).toEqual([
      'date-sep#day-2024-03-05',
      'row in#m1',
      'row in#m1',
      // No time stamp: no separator and no time; no sender and no meSender: the user's.
      'row out#m2',
    ]);
    expect(Array.from(column.querySelectorAll('.row')).map((row) => row.textContent)).toEqual(['a09:05', 'b09:06', '']);
  });
});

describe('the "↓" button', () => {
  test('shows only while more than 700 px lie below, on scroll events only', () => {
    const { root, body } = chat();
    const shown = () => root.querySelector('.fab-down') !== null;
    expect(shown()).toBe(false);

    scrollTo(body, { height: 2000, top: 800, client: 500 });
    expect(shown()).toBe(false);
    scrollTo(body, { height: 2000, top: 799, client: 500 });
    expect(shown()).toBe(true);
    expect(root.querySelector('.fab-down')!.outerHTML).toBe('<button type="button" class="fab-down" aria-label="Ir al final">↓</button>');

    // Content that grows, without a scroll event, changes nothing.
    Object.defineProperty(body, 'scrollHeight', { configurable: true, value: 1000 });
    expect(shown()).toBe(true);
    fireEvent.scroll(body);
    expect(shown()).toBe(false);
  });

  test('a click scrolls smoothly to the end', () => {
    const { root, body } = chat();
    const scroll = vi.fn();
    body.scrollTo = scroll;
    scrollTo(body, { height: 5000, top: 0, client: 500 });
    fireEvent.click(root.querySelector('.fab-down')!);
    expect(scroll).toHaveBeenCalledExactlyOnceWith({ top: 5000, behavior: 'smooth' });
  });
});

describe('search', () => {
  let scrolled: { id: string; options: unknown }[];
  beforeEach(() => {
    vi.useFakeTimers();
    scrolled = [];
    Element.prototype.scrollIntoView = function (this: Element, options?: unknown) {
      scrolled.push({ id: this.id, options });
    };
  });
  afterEach(() => {
    vi.useRealTimers();
    delete (Element.prototype as Partial<Element>).scrollIntoView;
  });

  const hola = [
    message('2024-03-05T09:00:00', { id: 1, text: 'Hola' }),
    message('2024-03-05T09:01:00', { id: 2, text: 'adiós' }),
    message('2024-03-05T09:02:00', { id: 3, text: '¡HÓLA!' }),
    message('2024-03-06T09:00:00', { id: 's1', kind: 'system', text: 'Luis cambió el asunto a «hola»' }),
    message('2024-03-06T09:01:00', { id: 4, text: 'hola otra vez' }),
    message('2024-03-06T09:02:00', { id: 5, text: undefined }),
    message('2024-03-07T09:00:00', { id: 6, text: 'ohla' }),
    message('2024-03-07T09:01:00', { id: 7, text: 'y hola' }),
  ];

  function openSearch(messages: unknown[] = hola, laid = true) {
    const view = chat({ messages }, { laid });
    fireEvent.click(screen.getByLabelText('Buscar'));
    const input = view.root.querySelector<HTMLInputElement>('.searchbar input')!;
    const count = () => view.root.querySelector('.search-count')!.textContent;
    const navDisabled = () => Array.from(view.root.querySelectorAll<HTMLButtonElement>('.search-nav')).map((button) => button.disabled);
    const type = (value: string) => fireEvent.change(input, { target: { value } });
    const key = (name: string, shiftKey = false) => fireEvent.keyDown(input, { key: name, shiftKey });
    const ids = () => scrolled.map(({ id }) => id);
    return { ...view, input, count, navDisabled, type, key, ids };
  }

  test('the bar under the header, focused, with its labels and glyphs', () => {
    const { root, input } = openSearch();
    expect(document.activeElement).toBe(input);
    expect(input.placeholder).toBe('Buscar en la conversación…');
    expect(Array.from(root.querySelectorAll('.searchbar > button')).map((b) => `${b.className} ${b.getAttribute('aria-label')} ${b.textContent}`)).toEqual([
      'search-nav Anterior ▲',
      'search-nav Siguiente ▼',
      'search-close Cerrar búsqueda ✕',
    ]);
  });

  test('typing jumps to the earliest hit; Enter and Shift+Enter step round both ends; a system line is a hit', () => {
    const { type, key, count, ids, navDisabled, root } = openSearch();
    type('hola');
    expect(count()).toBe('1/5');
    expect(navDisabled()).toEqual([false, false]);
    key('Enter', true);
    expect(count()).toBe('5/5');
    key('Enter');
    expect(count()).toBe('1/5');
    for (let i = 0; i < 3; i++) key('Enter');
    expect(count()).toBe('4/5');
    fireEvent.click(screen.getByLabelText('Anterior'));
    fireEvent.click(screen.getByLabelText('Siguiente'));
    expect(ids()).toEqual(['m1', 'm7', 'm1', 'm3', 'ms1', 'm4', 'ms1', 'm4']);
    expect(scrolled.every(({ options }) => JSON.stringify(options) === '{"block":"center","behavior":"smooth"}')).toBe(true);
    // No time has passed: every element reached still carries its flash.
    expect(Array.from(root.querySelectorAll('.flash')).map((element) => element.className)).toEqual([
      'row out flash',
      'row out flash',
      'system flash',
      'row out flash',
      'row out flash',
    ]);

    // Another input with the same hits starts again at the first one.
    type('hola ');
    expect(count()).toBe('1/5');
    expect(ids().at(-1)).toBe('m1');
  });

  // Right after opening (no time has passed) the rows of a day not laid out have no ids yet.
  test('a hit in a day not laid out yet: its rows are named and the day laid out before the view goes there', () => {
    const { type, ids, root } = openSearch(hola, false);
    const day = root.querySelectorAll('.messages > .day')[2]!;
    expect([day.classList.contains('laid'), day.querySelector('[id^="m"]')]).toEqual([false, null]);
    type('ohla');
    expect(ids()).toEqual(['m6']);
    expect(day.classList.contains('laid')).toBe(true);
    expect(root.querySelector('.flash')).toBe(day.querySelector('#m6'));
  });

  test.each([
    { query: 'h', counter: '', why: 'one letter' },
    { query: 'h ', counter: '', why: 'one letter and a blank' },
    { query: 'e\u0301', counter: '0/0', why: 'a letter with a combining accent' },
    { query: '^^', counter: '0/0', why: 'two circumflex accents' },
    { query: 'zzz', counter: '0/0', why: 'a text that is nowhere' },
  ])('$why: no hits, counter "$counter", no jump, the steps disabled', ({ query, counter }) => {
    const { type, key, count, ids, navDisabled } = openSearch();
    type(query);
    key('Enter');
    key('Enter', true);
    expect(count()).toBe(counter);
    expect(navDisabled()).toEqual([true, true]);
    expect(ids()).toEqual([]);
  });

  test('Escape closes and empties; reopened, the bar is empty and the next query starts at the first hit', () => {
    const { type, key, root } = openSearch();
    type('hola');
    key('Enter');
    key('Enter');
    key('Escape');
    expect(root.querySelector('.searchbar')).toBeNull();
    fireEvent.click(screen.getByLabelText('Buscar'));
    const input = root.querySelector<HTMLInputElement>('.searchbar input')!;
    expect(input.value).toBe('');
    expect(root.querySelector('.search-count')!.textContent).toBe('');
    fireEvent.change(input, { target: { value: 'ola' } });
    expect(root.querySelector('.search-count')!.textContent).toBe('1/5');
    expect(scrolled.at(-1)!.id).toBe('m1');
  });

  test('a flash runs its 1.3 s even when the bar closes meanwhile', () => {
    const { type, root } = openSearch();
    type('asunto');
    const line = root.querySelector('#ms1')!;
    expect(line.classList.contains('flash')).toBe(true);
    fireEvent.click(screen.getByLabelText('Cerrar búsqueda'));
    vi.advanceTimersByTime(1299);
    expect(line.classList.contains('flash')).toBe(true);
    vi.advanceTimersByTime(1);
    expect(line.classList.contains('flash')).toBe(false);
  });

  test('messages that change are searched as they are now', () => {
    const first = [message('2024-03-05T09:00:00', { id: 1, text: 'tortuga' })];
    const view = chat({ messages: first });
    fireEvent.click(screen.getByLabelText('Buscar'));
    const input = () => view.root.querySelector<HTMLInputElement>('.searchbar input')!;
    fireEvent.change(input(), { target: { value: 'tortuga' } });
    view.rerender(<ChatScreen {...view.props} messages={[message('2024-03-05T09:00:00', { id: 9, text: 'otra tortuga' }), ...first]} />);
    fireEvent.change(input(), { target: { value: 'tortuga ' } });
    expect(view.root.querySelector('.search-count')!.textContent).toBe('1/2');
    expect(scrolled.at(-1)!.id).toBe('m9');
  });
});

describe('date navigator', () => {
  let scrolled: Element[];
  beforeEach(() => {
    scrolled = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
  });
  afterEach(() => {
    delete (Element.prototype as Partial<Element>).scrollIntoView;
  });

  test('the months of each year in order; a month jumps to the separator of its first day without flash, and closes', () => {
    const { root } = chat({
      locale: 'en',
      messages: [
        message('2024-11-03T10:00:00'),
        message('2023-12-30T10:00:00'),
        message('2024-02-10T10:00:00', { kind: 'system', text: undefined }),
        message('2024-02-01T10:00:00'),
        message('2024-01-15T10:00:00'),
      ],
    });
    fireEvent.click(screen.getByLabelText('Jump to date'));
    const sheet = root.querySelector('.sheet.datenav')!;
    expect(sheet.querySelector('h2')!.textContent).toBe('Jump to a date');
    const years = Array.from(sheet.querySelectorAll('.datenav-scroll > .datenav-year')).map(
      (year) => `${year.querySelector('.datenav-ylabel')!.textContent}: ${Array.from(year.querySelectorAll('.datenav-months > button.datenav-month')).map((b) => b.textContent).join(' ')}`,
    );
    expect(years).toEqual(['2023: Dec', '2024: Jan Feb Nov']);

    fireEvent.click(sheet);
    fireEvent.click(sheet.querySelector('.datenav-ylabel')!);
    expect(root.querySelector('.datenav')).not.toBeNull();
    expect(scrolled).toEqual([]);

    fireEvent.click(screen.getByText('Feb'));
    // The day of the first February message in list order, and the first separator with that id.
    expect(scrolled).toEqual([root.querySelector('.date-sep#day-2024-02-10')]);
    expect(scrolled[0]!.className).toBe('date-sep');
    expect(root.querySelector('.sheet-overlay')).toBeNull();
  });

  test.each([
    { ts: '2024-3-05T10:00:00', year: '2024', day: 'day-2024-3-05T' },
    { ts: 'abcd-ef-gh', year: 'abcd', day: 'day-abcd-ef-gh' },
  ])('a time stamp $ts of the wrong form: its separator has a month button "?" under $year that jumps to it', ({ ts, year, day }) => {
    const { root } = chat({ locale: 'en', messages: [message('2024-03-01T10:00:00'), message(ts)] });
    expect(Array.from(root.querySelectorAll('.date-sep'), (sep) => sep.id)).toEqual(['day-2024-03-01', day]);
    fireEvent.click(screen.getByLabelText('Jump to date'));
    const sheet = root.querySelector('.sheet.datenav')!;
    expect(sheet.textContent).not.toMatch(/NaN/);
    const block = Array.from(sheet.querySelectorAll('.datenav-year')).find((entry) => entry.querySelector('.datenav-ylabel')!.textContent === year)!;
    const question = Array.from(block.querySelectorAll('.datenav-month')).find((button) => button.textContent === '?')!;
    fireEvent.click(question);
    expect(scrolled).toEqual([root.querySelector(`[id="${day}"]`)]);
  });
});
