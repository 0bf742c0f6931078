import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';
import { DesktopRoot } from './DesktopRoot';
import { archiveFile, installFakeDisk, openResult } from './test/fakeDisk';
import { failStorageWrites, stubLanguages } from './test/storage';

const localeKey = 'zelvantochat.locale.v1';

function systemAppearance(dark: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: dark && query === '(prefers-color-scheme: dark)' }));
}

describe('DesktopRoot', () => {
  test.each([
    { system: 'light', dark: false, waBg: '#ece5dd', opacity: '0.045' },
    { system: 'dark', dark: true, waBg: '#0b141a', opacity: '0.05' },
  ])('the home screen shows classic in the $system palette before painting', ({ dark, waBg, opacity }) => {
    systemAppearance(dark);
    render(<DesktopRoot />);
    const root = document.documentElement;
    expect(root.getAttribute('data-skin')).toBe('classic');
    expect(root.style.getPropertyValue('--wa-bg')).toBe(waBg);
    expect(root.style.getPropertyValue('--doodle-opacity')).toBe(opacity);
    expect(root.style.getPropertyValue('--chip-bg')).toBe('');
  });

  test.each(['EN', 'en-US', '"en"'])('stored %s is ignored and replaced by the decided code after the first drawing', (stored) => {
    window.localStorage.setItem(localeKey, stored);
    stubLanguages('es-CL');
    render(<DesktopRoot />);
    expect(screen.getByText('Tus zelvantos, contigo para siempre.')).toBeTruthy();
    expect(window.localStorage.getItem(localeKey)).toBe('es');
  });

  test('switching the language redraws the texts and stores the code; pressing the current one stores nothing', () => {
    stubLanguages('en-GB');
    render(<DesktopRoot />);
    expect(screen.getByText('Your memories, with you forever.')).toBeTruthy();
    expect(window.localStorage.getItem(localeKey)).toBe('en');

    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    act(() => fireEvent.click(screen.getByRole('button', { name: 'English' })));
    expect(setItem.mock.calls.filter(([key]) => key === localeKey)).toEqual([]);

    act(() => fireEvent.click(screen.getByRole('button', { name: 'Español' })));
    expect(screen.getByText('Tus zelvantos, contigo para siempre.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Español' }).getAttribute('aria-pressed')).toBe('true');
    expect(window.localStorage.getItem(localeKey)).toBe('es');
  });
});

test('a settings change the web view refuses to store: the sheet says so and stays open, the change holds for the run', async () => {
  stubLanguages('es-CL');
  const id = '0123456789abcdef';
  const disk = installFakeDisk({ viaje: openResult(id, { title: 'Viaje', meSender: 'Ana', participants: ['Ana', 'Luis'] }) });
  disk.files.set('/home/ana/viaje.zelvanto', archiveFile('viaje'));
  disk.dialogAnswer = '/home/ana/viaje.zelvanto';
  render(<DesktopRoot />);
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Abrir un zelvanto' })));
  const notStored = 'No se pudo guardar en este equipo: el cambio vale hasta que cierres ZelvantoChat.';
  const openSheet = () => fireEvent.click(screen.getByRole('button', { name: 'Personalizar' }));
  const sheet = () => document.querySelector('.sheet');

  openSheet();
  const refuse = failStorageWrites();
  fireEvent.change(sheet()!.querySelector('input')!, { target: { value: 'Nuestro viaje' } });
  fireEvent.click(screen.getByText('Guardar'));
  expect(sheet()).not.toBeNull();
  expect(screen.getByRole('alert').textContent).toBe(notStored);
  expect(document.querySelector('.chat-header .name')!.textContent).toBe('Nuestro viaje');

  // A choice pressed while storage refuses says so too; once storage takes the writes again, Save closes.
  fireEvent.click(screen.getByText('Luis', { selector: '.skin-label' }));
  expect(screen.getByRole('alert').textContent).toBe(notStored);
  refuse.mockRestore();
  fireEvent.click(screen.getByText('Guardar'));
  expect(sheet()).toBeNull();
  expect(JSON.parse(window.localStorage.getItem('zelvantochat.viewer-settings.v1')!)).toEqual({
    [id]: { displayName: 'Nuestro viaje', meSender: 'Luis' },
  });
  openSheet();
  expect(screen.queryByRole('alert')).toBeNull();
});
