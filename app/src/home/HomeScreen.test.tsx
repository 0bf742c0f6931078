import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { DesktopRoot } from '../DesktopRoot';
import { appData, archiveFile, damagedText, installFakeDisk, openResult, type FakeDisk } from '../test/fakeDisk';
import { stubLanguages } from '../test/storage';

const idA = '0123456789abcdef';
const idB = 'fedcba9876543210';
const index = 'zelvantos/index.json';
const copyA = `zelvantos/${idA}.zelvanto`;
const copyB = `zelvantos/${idB}.zelvanto`;
const chosen = '/home/ana/Descargas/viaje.zelvanto';
const settingsKey = 'zelvantochat.viewer-settings.v1';

const archives = {
  viaje: openResult(idA, { title: 'Viaje a Chiloé', dateRange: { from: '2023-11-30T08:00:00', to: '2024-02-01' } }),
  viajeOtraVez: openResult(idA, { title: 'Viaje, segunda lectura' }),
  boda: openResult(idB, { displayName: 'Boda de Luis' }),
};

const entryB = { id: idB, title: 'Boda de Luis', file: copyB, addedAt: '2024-05-01T10:00:00.000Z', pinned: true };

let disk: FakeDisk;

beforeEach(() => {
  stubLanguages('es-CL');
  disk = installFakeDisk(archives);
});

function openButton() {
  return screen.getByRole('button', { name: /Abrir un zelvanto|Abriendo…/ });
}

function entryButton(title: string) {
  return screen.getByText(title).closest('button')!;
}

function storedIndex(): unknown {
  return JSON.parse(disk.files.get(disk.at(index))!);
}

async function renderHome() {
  render(<DesktopRoot />);
  // loadLibrary has answered once it read the index or found none.
  await waitFor(() => expect(disk.sent('fs.exists').length).toBeGreaterThan(0));
  // Its answer may come after waitFor has let go, and React then draws the list in a task of its
  // own: a timer's turn inside act lets both happen before the test looks.
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

async function importFile(path: string) {
  disk.dialogAnswer = path;
  await act(async () => fireEvent.click(openButton()));
}

function answerConfirm(answer: boolean) {
  return vi.spyOn(window, 'confirm').mockReturnValue(answer);
}

describe('first start and import', () => {
  test('no folder: an empty library, then the first import creates the folder, the copy and the index', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-15T09:30:00.125Z'));
    await renderHome();
    expect(document.querySelector('.zv-body ul')!.children).toHaveLength(0);
    expect(screen.getByText(/Aún no has abierto ningún zelvanto/).className).toBe('zv-empty');

    disk.files.set(chosen, archiveFile('viaje'));
    await importFile(chosen);

    expect(disk.dirs.has(disk.at('zelvantos'))).toBe(true);
    expect(disk.files.get(disk.at(copyA))).toBe(archiveFile('viaje'));
    expect(disk.files.get(disk.at(index))).toBe(
      `[{"id":"${idA}","title":"Viaje a Chiloé","dateRange":{"from":"2023-11-30T08:00:00","to":"2024-02-01"},` +
        `"file":"${copyA}","addedAt":"2026-12-15T09:30:00.125Z"}]`,
    );
    expect(disk.sent('fs.mkdir', 'open_zelvanto_path', 'fs.copy_file', 'fs.write_text_file').map((c) => c.command)).toEqual([
      'fs.mkdir',
      'open_zelvanto_path',
      'fs.copy_file',
      'fs.mkdir',
      'fs.write_text_file',
    ]);
    expect(screen.getByText('Viaje a Chiloé')).toBeTruthy();
    expect(screen.queryByText('Abrir un zelvanto')).toBeNull();

    // Back: the home screen lists the entry, with its dates cut to the day; none is active.
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));
    const entry = entryButton('Viaje a Chiloé');
    expect(entry.className).toBe('');
    expect(entry.querySelector('span')!.textContent).toBe(' · 2023-11-30 – 2024-02-01');
  });

  test('the same file again: the copy stays, the old entry goes, the new one comes first, the first opening stays in use', async () => {
    // The backend answers this file differently the second time, so the screen tells which answer is in use.
    const answers = { viaje: archives.viaje };
    disk = installFakeDisk(answers);
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(copyA), archiveFile('viaje'));
    disk.files.set(
      disk.at(index),
      JSON.stringify([entryB, { id: idA, title: 'Viaje a Chiloé', file: copyA, addedAt: '2024-01-01T00:00:00.000Z' }]),
    );
    await renderHome();
    await act(async () => fireEvent.click(entryButton('Viaje a Chiloé')));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));

    answers.viaje = archives.viajeOtraVez;
    disk.files.set(chosen, archiveFile('viaje'));
    await importFile(chosen);

    // The chat shows the archive as first opened in this run.
    expect(screen.getByText('Viaje a Chiloé')).toBeTruthy();
    expect(disk.sent('fs.copy_file').map(({ args }) => args.keepDifferent)).toEqual([true]);
    expect(disk.files.get(disk.at(copyA))).toBe(archiveFile('viaje'));
    const [first, second, ...rest] = storedIndex() as Record<string, unknown>[];
    expect(first).toMatchObject({ id: idA, title: 'Viaje, segunda lectura' });
    expect(first!.addedAt).not.toBe('2024-01-01T00:00:00.000Z');
    expect(second).toEqual(entryB);
    expect(rest).toEqual([]);

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));
    expect(screen.getAllByRole('listitem').map((item) => item.querySelector('strong')!.textContent)).toEqual([
      'Viaje, segunda lectura',
      'Boda de Luis',
    ]);
  });

  // Both files answer the id idA: another file under a listed id is a forged hash, not a new reading.
  const listedA = [{ id: idA, title: 'Viaje a Chiloé', file: copyA, addedAt: '2024-01-01T00:00:00.000Z' }, entryB];
  test.each([
    { case: 'a listed copy holding other bytes is kept, and the import fails', index: listedA, held: 'viaje', copied: 'viaje', fails: true },
    { case: 'a listed copy gone missing is copied anew', index: listedA, held: null, copied: 'viajeOtraVez', fails: false },
    { case: 'an unlisted copy, left by an earlier failure, is replaced', index: [entryB], held: 'viaje', copied: 'viajeOtraVez', fails: false },
  ])('importing another file under an id: $case', async ({ index: listed, held, copied, fails }) => {
    disk.dirs.add(disk.at('zelvantos'));
    if (held !== null) disk.files.set(disk.at(copyA), archiveFile(held));
    disk.files.set(disk.at(index), JSON.stringify(listed));
    await renderHome();
    disk.files.set(chosen, archiveFile('viajeOtraVez'));
    await importFile(chosen);

    expect(disk.files.get(disk.at(copyA))).toBe(archiveFile(copied));
    if (fails) {
      expect(screen.getByText('Tu biblioteca ya tiene otro zelvanto con el mismo identificador. Quítalo primero si quieres reemplazarlo.').className).toBe('error');
      expect(storedIndex()).toEqual(listed);
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'English' })));
      expect(document.querySelector('.error')!.textContent).toBe(
        'Your library already holds a different memory with the same identifier. Remove it first to replace it.',
      );
    } else {
      expect(document.querySelector('.error')).toBeNull();
      expect(storedIndex()).toEqual([expect.objectContaining({ id: idA, title: 'Viaje, segunda lectura' }), entryB]);
    }
  });

  test.each([
    { case: 'a copy made by this import is removed again', held: null, left: undefined },
    { case: 'a copy that was there before stays', held: 'viaje', left: archiveFile('viaje') },
  ])('the index cannot be saved: $case, the index unchanged', async ({ held, left }) => {
    disk.dirs.add(disk.at('zelvantos'));
    if (held !== null) disk.files.set(disk.at(copyA), archiveFile(held));
    disk.files.set(disk.at(index), JSON.stringify([entryB]));
    await renderHome();
    disk.failing.set('fs.write_text_file', 'failed to write: No space left on device (os error 28)');
    disk.files.set(chosen, archiveFile('viaje'));
    await importFile(chosen);

    expect(screen.getByText('failed to write: No space left on device (os error 28)').className).toBe('error');
    expect(disk.files.get(disk.at(copyA))).toBe(left);
    expect(storedIndex()).toEqual([entryB]);
  });

  test('a manifest whose dateRange is huge: the entry keeps its two texts, each cut to 64 characters', async () => {
    const long = `2023-11-30${'T'.repeat(1 << 20)}`;
    disk = installFakeDisk({ grande: openResult(idA, { title: 'Grande', dateRange: { from: long, to: long, extra: [long] } }) });
    await renderHome();
    disk.files.set(chosen, archiveFile('grande'));
    await importFile(chosen);

    const cut = long.slice(0, 64);
    expect((storedIndex() as Record<string, unknown>[])[0]!.dateRange).toEqual({ from: cut, to: cut });
    expect(disk.files.get(disk.at(index))!.length).toBeLessThan(300);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));
    expect(entryButton('Grande').querySelector('span')!.textContent).toBe(' · 2023-11-30 – 2023-11-30');
  });

  test('a damaged file: the backend text unchanged, the library unchanged, the folder made', async () => {
    disk.files.set(chosen, 'basura');
    await renderHome();
    await importFile(chosen);
    expect(screen.getByText(damagedText).className).toBe('error');
    expect(disk.dirs.has(disk.at('zelvantos'))).toBe(true);
    expect(disk.files.has(disk.at(index))).toBe(false);
    expect(openButton().textContent).toBe('Abrir un zelvanto');
    expect(openButton().hasAttribute('disabled')).toBe(false);
  });

  test('while the dialog is open only the open and entry buttons are disabled; cancelling shows no error', async () => {
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(index), JSON.stringify([entryB]));
    await renderHome();
    let cancel!: () => void;
    disk.dialogAnswer = () => new Promise((resolve) => (cancel = () => resolve(null)));
    await act(async () => fireEvent.click(openButton()));

    expect(openButton().textContent).toBe('Abriendo…');
    expect(openButton().hasAttribute('disabled')).toBe(true);
    expect(entryButton('Boda de Luis').hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Quitar de la biblioteca' }).hasAttribute('disabled')).toBe(false);
    expect(screen.getByRole('button', { name: 'English' }).hasAttribute('disabled')).toBe(false);

    await act(async () => cancel());
    expect(openButton().textContent).toBe('Abrir un zelvanto');
    expect(entryButton('Boda de Luis').hasAttribute('disabled')).toBe(false);
    expect(document.querySelector('.error')).toBeNull();
    expect(disk.sent('open_zelvanto_path')).toEqual([]);
  });

  test.each([
    { case: 'an object', content: '{"id":"0123456789abcdef"}' },
    { case: 'text that is not JSON', content: '[{"id":' },
  ])('an index holding $case: an empty library; the next import writes the new entry alone and keeps the old file aside', async ({ content }) => {
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(index), content);
    await renderHome();
    expect(screen.getByText(/Aún no has abierto ningún zelvanto/)).toBeTruthy();

    disk.files.set(chosen, archiveFile('boda'));
    await importFile(chosen);

    expect((storedIndex() as { id: string }[]).map((entry) => entry.id)).toEqual([idB]);
    const kept = [...disk.files].filter(([path]) => path.startsWith(disk.at(`${index}.unreadable-`)));
    expect(kept.map(([, text]) => text)).toEqual([content]);
  });

  test.each([
    { case: 'as an element of its own', content: (deep: string) => `[${deep},${JSON.stringify(entryB)}]` },
    { case: 'inside an entry', content: (deep: string) => `[${JSON.stringify(entryB).slice(0, -1)},"extra":${deep}}]` },
  ])('an index holding a value nested 100,000 deep $case: imports and removals are saved, the old file is kept aside once', async ({ content }) => {
    const original = content('['.repeat(100_000) + ']'.repeat(100_000));
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(index), original);
    await renderHome();
    expect(screen.getByText('Boda de Luis')).toBeTruthy();
    const keptAside = () =>
      [...disk.files].filter(([path]) => path.startsWith(disk.at(`${index}.unwritable-`))).map(([, text]) => text);

    disk.files.set(chosen, archiveFile('viaje'));
    await importFile(chosen);
    expect(document.querySelector('.error')).toBeNull();
    expect(storedIndex()).toEqual([expect.objectContaining({ id: idA, file: copyA }), entryB]);
    expect(keptAside()).toEqual([original]);

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const entryA = screen.getByText('Viaje a Chiloé').closest('li')!;
    await act(async () => fireEvent.click(within(entryA).getByRole('button', { name: 'Quitar de la biblioteca' })));
    expect(document.querySelector('.error')).toBeNull();
    expect(storedIndex()).toEqual([entryB]);
    expect(keptAside()).toHaveLength(1);
  });

  test('importing the library copy itself copies nothing and succeeds', async () => {
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(copyA), archiveFile('viaje'));
    await renderHome();
    await importFile(`${appData}/${copyA}`);
    expect(disk.sent('fs.copy_file')).toEqual([]);
    expect(document.querySelector('.error')).toBeNull();
    expect(screen.getByText('Viaje a Chiloé')).toBeTruthy();
    expect((storedIndex() as { id: string }[]).map((entry) => entry.id)).toEqual([idA]);
  });
});

describe('opening an entry', () => {
  beforeEach(() => {
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(copyA), archiveFile('viaje'));
    disk.files.set(disk.at(index), JSON.stringify([{ id: idA, title: 'Viaje a Chiloé', file: copyA }, entryB]));
  });

  test('opens the copy by its absolute path; after going back, opening it again sends nothing', async () => {
    await renderHome();
    await act(async () => fireEvent.click(entryButton('Viaje a Chiloé')));
    expect(disk.sent('open_zelvanto_path')).toEqual([{ command: 'open_zelvanto_path', args: { path: `${appData}/${copyA}` } }]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));

    const before = disk.calls.length;
    await act(async () => fireEvent.click(entryButton('Viaje a Chiloé')));
    expect(disk.calls.length).toBe(before);
    expect(screen.getByRole('button', { name: 'Volver a mis zelvantos' })).toBeTruthy();
  });

  test.each([
    { case: 'a missing copy shows the shell text', copy: undefined, text: `failed to read ${appData}/${copyB}: No such file or directory (os error 2)` },
    { case: 'a copy that now holds another archive', copy: archiveFile('viaje'), text: 'La copia guardada ya no es este zelvanto: contiene otro. Quítalo y vuelve a abrir el archivo original.' },
  ])('$case: the error line, the entry stays', async ({ copy, text }) => {
    if (copy !== undefined) disk.files.set(disk.at(copyB), copy);
    await renderHome();
    await act(async () => fireEvent.click(entryButton('Boda de Luis')));
    expect(screen.getByText(text).className).toBe('error');
    expect(entryButton('Boda de Luis').className).toBe('');
    expect(entryButton('Boda de Luis').hasAttribute('disabled')).toBe(false);
  });
});

test('the error line of a replaced copy is drawn again in the language chosen after it', async () => {
  disk.dirs.add(disk.at('zelvantos'));
  disk.files.set(disk.at(copyB), archiveFile('viaje'));
  disk.files.set(disk.at(index), JSON.stringify([entryB]));
  await renderHome();
  await act(async () => fireEvent.click(entryButton('Boda de Luis')));
  expect(document.querySelector('.error')!.textContent).toMatch(/^La copia guardada ya no es este zelvanto/);
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'English' })));
  expect(document.querySelector('.error')!.textContent).toMatch(/^The saved copy is no longer this memory/);
});

describe('an index element without a text id', () => {
  test.each([
    { case: 'no id at all', fields: {} },
    { case: 'a number', fields: { id: 42 } },
    { case: 'null', fields: { id: null } },
    { case: 'an object', fields: { id: { n: 1 } } },
    { case: 'a list', fields: { id: [idA] } },
  ])('$case: opening it says to remove it, and removing it drops it alone', async ({ fields }) => {
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(copyA), archiveFile('viaje'));
    const odd = { ...fields, title: 'Sin id', file: copyA };
    disk.files.set(disk.at(index), JSON.stringify(['texto', odd, entryB, { title: 'Sin archivo', id: [] }]));
    await renderHome();

    await act(async () => fireEvent.click(entryButton('Sin id')));
    expect(document.querySelector('.error')!.textContent).toMatch(/^La copia guardada ya no es este zelvanto/);
    expect(screen.queryByRole('button', { name: 'Volver a mis zelvantos' })).toBeNull();
    await act(async () => fireEvent.click(entryButton('Sin archivo')));
    expect(document.querySelector('.error')!.textContent).toMatch(/^La copia guardada ya no es este zelvanto/);

    answerConfirm(true);
    await act(async () => fireEvent.click(within(screen.getByText('Sin id').closest('li')!).getByRole('button', { name: 'Quitar de la biblioteca' })));
    expect(screen.queryByText('Sin id')).toBeNull();
    expect(document.querySelector('.error')).toBeNull();
    expect(storedIndex()).toEqual(['texto', entryB, { title: 'Sin archivo', id: [] }]);
    // Only a copy named by a text id is ever deleted.
    expect(disk.files.has(disk.at(copyA))).toBe(true);
    expect(disk.sent('close_zelvanto')).toEqual([]);
  });
});

describe('removing an entry', () => {
  const important = 'notas-importantes.txt';

  beforeEach(() => {
    disk.dirs.add(disk.at('zelvantos'));
    disk.files.set(disk.at(copyA), archiveFile('viaje'));
    disk.files.set(disk.at(copyB), archiveFile('boda'));
    disk.files.set(disk.at(important), 'no borrar');
    // A hand-edited entry whose file names another file of the data folder.
    disk.files.set(disk.at(index), JSON.stringify([{ id: idA, title: 'Viaje a Chiloé', file: important }, entryB]));
  });

  function removeButtonOf(title: string) {
    return within(screen.getByText(title).closest('li')!).getByRole('button', { name: 'Quitar de la biblioteca' });
  }

  test('answered no: nothing changes and nothing is sent', async () => {
    await renderHome();
    const question = answerConfirm(false);
    const before = disk.calls.length;
    await act(async () => fireEvent.click(removeButtonOf('Boda de Luis')));
    expect(question).toHaveBeenCalledWith('¿Quitar este zelvanto de la biblioteca? Se borrará la copia guardada.');
    expect(disk.calls.length).toBe(before);
    expect(screen.getByText('Boda de Luis')).toBeTruthy();
  });

  test.each([
    { case: 'its copy is there', copyGone: false },
    { case: 'its copy was deleted by hand', copyGone: true },
  ])('answered yes while $case: the entry and only its own copy go, the archive closes, its settings are forgotten', async ({ copyGone }) => {
    window.localStorage.setItem(settingsKey, JSON.stringify({ [idA]: { skin: 'zelvantochat' }, [idB]: { palette: 'oscuro' } }));
    if (copyGone) disk.files.delete(disk.at(copyA));
    await renderHome();
    answerConfirm(true);
    await act(async () => fireEvent.click(removeButtonOf('Viaje a Chiloé')));

    expect(screen.queryByText('Viaje a Chiloé')).toBeNull();
    expect(document.querySelector('.error')).toBeNull();
    expect(storedIndex()).toEqual([entryB]);
    expect(disk.files.has(disk.at(copyA))).toBe(false);
    expect(disk.files.get(disk.at(important))).toBe('no borrar');
    expect(disk.sent('close_zelvanto')).toEqual([{ command: 'close_zelvanto', args: { id: idA } }]);
    expect(JSON.parse(window.localStorage.getItem(settingsKey)!)).toEqual({ [idB]: { palette: 'oscuro' } });
  });

  test('the index is saved before the copy is deleted: a failed save keeps the copy and the entry', async () => {
    await renderHome();
    await act(async () => fireEvent.click(entryButton('Boda de Luis')));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));
    disk.failing.set('fs.write_text_file', 'failed to write: No space left on device (os error 28)');
    answerConfirm(true);
    await act(async () => fireEvent.click(removeButtonOf('Boda de Luis')));

    expect(screen.getByText('failed to write: No space left on device (os error 28)').className).toBe('error');
    expect(disk.files.get(disk.at(copyB))).toBe(archiveFile('boda'));
    expect(disk.openIds.has(idB)).toBe(true);
    expect(screen.getByText('Boda de Luis')).toBeTruthy();
    // Still opened in this run: opening it sends nothing.
    const before = disk.calls.length;
    await act(async () => fireEvent.click(entryButton('Boda de Luis')));
    expect(disk.calls.length).toBe(before);
  });

  test('an archive removed after it was opened is closed; importing it again starts without stored settings', async () => {
    window.localStorage.setItem(settingsKey, JSON.stringify({ [idB]: { skin: 'zelvantochat' } }));
    await renderHome();
    await act(async () => fireEvent.click(entryButton('Boda de Luis')));
    expect(disk.openIds.has(idB)).toBe(true);
    expect(document.documentElement.getAttribute('data-skin')).toBe('zelvantochat');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Volver a mis zelvantos' })));
    answerConfirm(true);
    await act(async () => fireEvent.click(removeButtonOf('Boda de Luis')));
    expect(disk.openIds.has(idB)).toBe(false);

    disk.files.set(chosen, archiveFile('boda'));
    await importFile(chosen);
    expect(disk.sent('open_zelvanto_path').at(-1)).toEqual({ command: 'open_zelvanto_path', args: { path: chosen } });
    expect(screen.getByRole('button', { name: 'Volver a mis zelvantos' })).toBeTruthy();
    expect(document.documentElement.getAttribute('data-skin')).toBe('classic');
  });
});

test('a hand-edited index with duplicate ids and values that are no entries still draws and is written back unchanged', async () => {
  disk.dirs.add(disk.at('zelvantos'));
  const odd = [entryB, 'texto', null, 42, { ...entryB, title: 'Boda (copia)' }, { title: 'Sin id', dateRange: { from: 1 } }];
  disk.files.set(disk.at(index), JSON.stringify(odd));
  const errors = vi.spyOn(console, 'error');
  await renderHome();
  expect(screen.getAllByRole('listitem')).toHaveLength(3);
  expect(screen.getByText('Sin id').closest('button')!.querySelector('span')).toBeNull();
  expect(errors).not.toHaveBeenCalled();

  disk.files.set(chosen, archiveFile('viaje'));
  await importFile(chosen);
  const [, ...rest] = storedIndex() as unknown[];
  expect(rest).toEqual(odd);
});

test('the language switch redraws the home screen in English', async () => {
  await renderHome();
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'English' })));
  expect(screen.getByRole('button', { name: 'Open a memory' })).toBeTruthy();
  expect(screen.getByText(/You haven't opened any memory yet/)).toBeTruthy();
});
