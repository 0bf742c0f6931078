import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, test, vi } from 'vitest';
import type { Locale, Theme, ViewerSettings } from '../types';
import { resolveMeSender } from '../chat/people';
import { mergeSettings } from '../preferences/viewerSettings';
import { carriedTheme, palette } from '../test/themes';
import { findTheme, listThemeOptions, resolveActiveTheme } from '../theme/themes';
import { SettingsSheet } from './SettingsSheet';

interface HarnessProps {
  initial?: ViewerSettings;
  carried?: Theme[];
  participants?: string[];
  locale?: Locale;
}

/** The sheet as the chat screen holds it: the stored record, resolved theme and palette, and a way to reopen. */
function Harness({ initial = {}, carried = [], participants = ['Ana', 'Luis'], locale = 'es' }: HarnessProps) {
  const [stored, setStored] = useState<ViewerSettings>(initial);
  const [open, setOpen] = useState(true);
  const { skin, paletteId } = resolveActiveTheme({
    savedSkin: stored.skin,
    savedPaletteId: stored.palette,
    manifestSkin: undefined,
    carried,
    prefersDark: false,
  });
  return (
    <>
      <output data-testid="stored">{JSON.stringify(stored)}</output>
      <button type="button" onClick={() => setOpen(true)}>
        reopen
      </button>
      {open && (
        <SettingsSheet
          settings={stored}
          defaultName="Luis"
          defaultSubtitle=""
          locale={locale}
          skin={skin}
          themeOptions={listThemeOptions(carried)}
          paletteOptions={findTheme(skin, carried)?.palettes ?? []}
          activePaletteId={paletteId}
          participants={participants}
          activeMeSender={resolveMeSender(stored.meSender, 'Ana', participants)}
          onChange={(partial) => setStored((record) => mergeSettings(record, partial))}
          onClose={() => setOpen(false)}
        />
      )}
    </>
  );
}

function sheet(props: HarnessProps = {}) {
  const view = render(<Harness {...props} />);
  const stored = () => JSON.parse(screen.getByTestId('stored').textContent!);
  const panel = () => view.container.querySelector('.sheet-overlay > .sheet');
  const inputs = () => Array.from(view.container.querySelectorAll<HTMLInputElement>('label.field input'));
  const labels = (selector: string) => Array.from(view.container.querySelectorAll(selector)).map((element) => element.textContent);
  const fields = () => Array.from(panel()!.children).map((child) => `${child.tagName.toLowerCase()}.${child.className}:${child.firstElementChild?.textContent ?? child.textContent}`);
  return { ...view, stored, panel, inputs, labels, fields };
}

describe('layout', () => {
  test('the fields from top to bottom, the built-in themes with their hints and the credit under classic only', () => {
    const garden = carriedTheme('garden', [palette('g', 'light')], { hint: 'Verde y tranquilo' });
    const { fields, inputs, container } = sheet({ carried: [garden] });
    expect(fields()).toEqual([
      'h2.:Personalizar',
      'label.field:Nombre',
      'label.field:Subtítulo',
      'div.field:Apariencia',
      'div.field:Vestimenta',
      'div.field:¿Quién eres tú en esta conversación?',
      'div.sheet-actions:Cancelar',
    ]);
    expect(inputs().map((input) => input.value)).toEqual(['Luis', '']);

    const options = Array.from(container.querySelectorAll('.skin-options')[0]!.children);
    expect(options.map((option) => option.outerHTML)).toEqual([
      '<button type="button" class="skin-option active"><span class="skin-swatch classic"></span><span class="skin-label">Clásico</span>' +
        '<span class="skin-hint">Claro y familiar</span><span class="skin-credit">Fondo con licencia: Doodles de ZelvantoChat (CC BY-SA 4.0)</span></button>',
      '<button type="button" class="skin-option"><span class="skin-swatch theme-generic"></span><span class="skin-label">ZelvantoChat</span>' +
        '<span class="skin-hint">Cálido y sereno</span></button>',
      '<button type="button" class="skin-option"><span class="skin-swatch theme-generic"></span><span class="skin-label">Tema garden</span>' +
        '<span class="skin-hint">Verde y tranquilo</span></button>',
    ]);
    expect(container.querySelector('.sheet-actions')!.innerHTML).toBe(
      '<button type="button" class="btn-secondary">Cancelar</button><button type="button" class="btn-primary">Guardar</button>',
    );
  });

  test('English texts; a theme carried under a built-in id shows the built-in hint and credit', () => {
    const shadow = carriedTheme('classic', [palette('c', 'light')], { label: 'Mi clásico', hint: 'propio' });
    const { labels } = sheet({ locale: 'en', carried: [shadow] });
    expect(labels('.sheet h2, .field > span')).toEqual(['Customize', 'Name', 'Subtitle', 'Appearance', 'Outfit', 'Which one are you in this conversation?']);
    expect(labels('.skin-hint')).toEqual(['Bright and familiar', 'Warm and calm', 'Bright and familiar']);
    expect(labels('.skin-credit')).toEqual([
      'Licensed background: Doodles de ZelvantoChat (CC BY-SA 4.0)',
      'Licensed background: Doodles de ZelvantoChat (CC BY-SA 4.0)',
    ]);
    // Both entries of the id show as chosen, beside the user's participant.
    expect(labels('.skin-option.active .skin-label')).toEqual(['Clásico', 'Mi clásico', 'Ana']);
  });

  test.each([
    { skin: 'classic', dots: ['Claro', 'Arena', 'Cielo', 'Menta', 'Oscuro', 'Carbón'], active: 'Claro' },
    { skin: 'zelvantochat', dots: ['Crema', 'Amanecer', 'Salvia', 'Arena', 'Bruma', 'Noche', 'Tinta', 'Oro viejo'], active: 'Crema' },
  ])('the palette dots of $skin, light ones first', ({ skin, dots, active }) => {
    const { container } = sheet({ initial: { skin } });
    const shown = Array.from(container.querySelectorAll('.palette-options > button'));
    expect(shown.map((dot) => dot.getAttribute('aria-label'))).toEqual(dots);
    expect(shown.map((dot) => dot.getAttribute('title'))).toEqual(dots);
    expect(shown.every((dot) => dot.textContent === '' && dot.className.startsWith('palette-dot'))).toBe(true);
    expect(container.querySelectorAll('.palette-dot.active')).toHaveLength(1);
    expect(container.querySelector('.palette-dot.active')!.getAttribute('aria-label')).toBe(active);
    expect((shown[0] as HTMLElement).style.background).toContain('linear-gradient(135deg');
  });

  test('a carried palette without its colours paints the fallbacks', () => {
    const mist = carriedTheme('mist', [palette('a', 'light', { 'wa-out': '#aabbcc' }), palette('b', 'dark', { 'wa-bg': '#112233' })]);
    const { container } = sheet({ carried: [mist], initial: { skin: 'mist' } });
    const fills = Array.from(container.querySelectorAll<HTMLElement>('.palette-dot')).map((dot) => dot.style.background);
    expect(fills).toEqual([
      'linear-gradient(135deg, rgb(236, 229, 221) 50%, rgb(170, 187, 204) 50%)',
      'linear-gradient(135deg, rgb(17, 34, 51) 50%, rgb(220, 248, 198) 50%)',
    ]);
  });

  test.each([
    { why: 'one palette and one participant', carried: [carriedTheme('solo', [palette('s', 'light')])], participants: ['Ana'] },
    { why: 'one palette and no participants', carried: [carriedTheme('solo', [palette('s', 'light')])], participants: [] },
  ])('$why: neither field', ({ carried, participants }) => {
    const { labels } = sheet({ carried, participants, initial: { skin: 'solo' } });
    expect(labels('.field > span')).toEqual(['Nombre', 'Subtítulo', 'Apariencia']);
  });

  test('repeated theme ids and participant names each get their button without key warnings', () => {
    const errors = vi.spyOn(console, 'error');
    const twin = carriedTheme('garden', [palette('g', 'light')]);
    const { labels } = sheet({ carried: [twin, twin], participants: ['Ana', 'Ana', 'Luis'] });
    expect(labels('.skin-options')[1]).toBe('AnaAnaLuis');
    expect(labels('.skin-options')[0]).toContain('Tema gardenTema garden');
    expect(labels('.skin-option.active .skin-label')).toEqual(['Clásico', 'Ana', 'Ana']);
    expect(errors).not.toHaveBeenCalled();
  });
});

describe('what is stored', () => {
  test('theme, palette and participant at once, while the sheet stays open; Cancel keeps them', () => {
    const { stored, panel, labels, container } = sheet();
    fireEvent.click(screen.getByText('ZelvantoChat'));
    expect(stored()).toEqual({ skin: 'zelvantochat' });
    // The palette field follows the newly active theme at once.
    expect(container.querySelectorAll('.palette-dot')).toHaveLength(8);
    expect(screen.getByLabelText('Crema').className).toBe('palette-dot active');
    fireEvent.click(screen.getByLabelText('Noche'));
    expect(stored()).toEqual({ skin: 'zelvantochat', palette: 'noche' });
    expect(screen.getByLabelText('Noche').className).toBe('palette-dot active');
    fireEvent.click(screen.getByText('Luis', { selector: '.skin-label' }));
    expect(stored()).toEqual({ skin: 'zelvantochat', palette: 'noche', meSender: 'Luis' });
    expect(labels('.skin-option.active .skin-label')).toEqual(['ZelvantoChat', 'Luis']);
    // A theme without that palette id keeps the stored one and resolves its own.
    fireEvent.click(screen.getByText('Clásico'));
    expect(stored()).toEqual({ skin: 'classic', palette: 'noche', meSender: 'Luis' });
    expect(screen.getByLabelText('Claro').className).toBe('palette-dot active');
    expect(panel()).not.toBeNull();
    fireEvent.click(screen.getByText('Cancelar'));
    expect(panel()).toBeNull();
    expect(stored()).toEqual({ skin: 'classic', palette: 'noche', meSender: 'Luis' });
  });

  test('name and subtitle wait for Save; Cancel and the overlay drop the typing; each opening starts from the record', () => {
    const { stored, inputs, panel, container } = sheet({ initial: { subtitle: 'desde 2019', extra: 1 } });
    fireEvent.change(inputs()[0]!, { target: { value: 'Mi Luis' } });
    expect(stored()).toEqual({ subtitle: 'desde 2019', extra: 1 });
    fireEvent.click(screen.getByText('Cancelar'));
    fireEvent.click(screen.getByText('reopen'));
    expect(inputs().map((input) => input.value)).toEqual(['Luis', 'desde 2019']);

    fireEvent.change(inputs()[1]!, { target: { value: 'otra cosa' } });
    fireEvent.click(container.querySelector('.sheet-overlay')!);
    expect(panel()).toBeNull();
    expect(stored()).toEqual({ subtitle: 'desde 2019', extra: 1 });
    fireEvent.click(screen.getByText('reopen'));
    expect(inputs()[1]!.value).toBe('desde 2019');
  });

  const before = { displayName: 'Viejo', subtitle: 'desde 2019' };
  test.each([
    // The title is stored then, and no longer follows the title rule for this archive.
    { why: 'Save without editing stores the title shown', initial: {}, name: undefined, subtitle: undefined, after: { displayName: 'Luis' } },
    { why: 'Save without editing keeps what is stored', initial: before, name: undefined, subtitle: undefined, after: before },
    { why: 'both trimmed', initial: before, name: '  Mi Luis \n', subtitle: '\tayer ', after: { displayName: 'Mi Luis', subtitle: 'ayer' } },
    { why: 'emptied fields drop their keys', initial: before, name: '', subtitle: '', after: {} },
    { why: 'blanks only count as no value', initial: before, name: '   ', subtitle: '\u00a0 ', after: {} },
  ])('$why', ({ initial, name, subtitle, after }) => {
    const { stored, inputs, panel } = sheet({ initial });
    if (name !== undefined) fireEvent.change(inputs()[0]!, { target: { value: name } });
    if (subtitle !== undefined) fireEvent.change(inputs()[1]!, { target: { value: subtitle } });
    fireEvent.click(screen.getByText('Guardar'));
    expect(panel()).toBeNull();
    expect(stored()).toEqual(after);
  });
});

describe('closing', () => {
  test('a click inside the sheet keeps it', () => {
    const { panel } = sheet();
    fireEvent.click(panel()!.querySelector('h2')!);
    fireEvent.click(panel()!);
    expect(panel()).not.toBeNull();
  });

  // The browser sends the click of a drag to the common parent of where it began and ended: the overlay.
  test.each([
    { drag: 'from a field onto the overlay', press: 'input', release: 'overlay', closes: false },
    { drag: 'from the overlay into a field', press: 'overlay', release: 'input', closes: false },
    { drag: 'from the overlay onto the heading', press: 'overlay', release: 'h2', closes: false },
    { drag: 'on the overlay alone', press: 'overlay', release: 'overlay', closes: true },
  ])('a press and release $drag: closes $closes, and the typed name is kept while open', ({ press, release, closes }) => {
    const { container, panel, inputs } = sheet();
    const at = (where: string) => (where === 'overlay' ? container.querySelector('.sheet-overlay')! : panel()!.querySelector(where)!);
    fireEvent.change(inputs()[0]!, { target: { value: 'Mi Luis' } });
    fireEvent.mouseDown(at(press));
    fireEvent.mouseUp(at(release));
    fireEvent.click(container.querySelector('.sheet-overlay')!);
    expect(panel() === null).toBe(closes);
    if (!closes) expect(inputs()[0]!.value).toBe('Mi Luis');
  });
});
