import { describe, expect, test, vi } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import { invoke } from './core';
import { open } from './dialog';
import { copyFile, exists, mkdir, readTextFile, remove, writeTextFile } from './fs';
import { join, resolveDirectory } from './path';
import { playerUrl, schemeBase } from './scheme';

describe('shell modules', () => {
  test.each([
    {
      name: 'dialog open with one filter',
      call: () => open({ multiple: false, filters: [{ name: 'Zelvanto', extensions: ['zelvanto'] }] }),
      command: 'dialog.open',
      args: { multiple: false, filters: [{ name: 'Zelvanto', extensions: ['zelvanto'] }] },
    },
    {
      name: 'exists relative to app data',
      call: () => exists('zelvantos/index.json', { baseDir: 'appLocalData' }),
      command: 'fs.exists',
      args: { path: 'zelvantos/index.json', baseDir: 'appLocalData' },
    },
    { name: 'exists with an absolute path sends no baseDir', call: () => exists('/tmp/a'), command: 'fs.exists', args: { path: '/tmp/a' } },
    {
      name: 'read text file',
      call: () => readTextFile('zelvantos/index.json', { baseDir: 'appLocalData' }),
      command: 'fs.read_text_file',
      args: { path: 'zelvantos/index.json', baseDir: 'appLocalData' },
    },
    {
      name: 'write text file',
      call: () => writeTextFile('zelvantos/index.json', '[]', { baseDir: 'appLocalData' }),
      command: 'fs.write_text_file',
      args: { path: 'zelvantos/index.json', contents: '[]', baseDir: 'appLocalData' },
    },
    {
      name: 'mkdir with parents',
      call: () => mkdir('zelvantos', { baseDir: 'appLocalData', recursive: true }),
      command: 'fs.mkdir',
      args: { path: 'zelvantos', baseDir: 'appLocalData', recursive: true },
    },
    {
      name: 'copy from an absolute path into app data',
      call: () => copyFile('/home/u/a.zelvanto', 'zelvantos/0123456789abcdef.zelvanto', { toPathBaseDir: 'appLocalData' }),
      command: 'fs.copy_file',
      args: { fromPath: '/home/u/a.zelvanto', toPath: 'zelvantos/0123456789abcdef.zelvanto', toPathBaseDir: 'appLocalData' },
    },
    {
      name: 'remove',
      call: () => remove('zelvantos/0123456789abcdef.zelvanto', { baseDir: 'appLocalData' }),
      command: 'fs.remove',
      args: { path: 'zelvantos/0123456789abcdef.zelvanto', baseDir: 'appLocalData' },
    },
    {
      name: 'resolve the app data folder',
      call: () => resolveDirectory('appLocalData'),
      command: 'path.resolve_directory',
      args: { directory: 'appLocalData' },
    },
    { name: 'join', call: () => join('/data', 'zelvantos/a.zelvanto'), command: 'path.join', args: { paths: ['/data', 'zelvantos/a.zelvanto'] } },
    {
      name: 'backend command under its own name',
      call: () => invoke('close_zelvanto', { id: '0123456789abcdef' }),
      command: 'close_zelvanto',
      args: { id: '0123456789abcdef' },
    },
  ])('$name', async ({ call, command, args }) => {
    const shell = installFakeShell({ [command]: () => null });
    await call();
    expect(shell.calls).toEqual([{ command, args }]);
  });

  test('answers come back as the shell sent them', async () => {
    installFakeShell({ 'fs.exists': () => true, 'path.join': ({ paths }) => (paths as string[]).join('/') });
    expect(await exists('x', { baseDir: 'appLocalData' })).toBe(true);
    expect(await join('/a', 'b')).toBe('/a/b');
  });

  test('a failure reaches the caller as the shell rejected it', async () => {
    installFakeShell({
      'fs.mkdir': () => {
        throw 'permiso denegado';
      },
    });
    await expect(mkdir('zelvantos', { baseDir: 'appLocalData', recursive: true })).rejects.toBe('permiso denegado');
  });

  test('without the injected bridge a request fails with a text', async () => {
    await expect(invoke('app.name')).rejects.toBeTypeOf('string');
  });

  test.each([
    { system: 'Linux', userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', base: 'zelvanto://localhost/' },
    {
      system: 'Windows',
      userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0',
      base: 'http://zelvanto.localhost/',
    },
  ])('scheme base on $system', ({ userAgent, base }) => {
    vi.spyOn(window.navigator, 'userAgent', 'get').mockReturnValue(userAgent);
    expect(schemeBase('zelvanto')).toBe(base);
  });

  const relay = 'http://127.0.0.1:4711/00ff/';
  const linux = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';
  test.each([
    { name: 'an archive address moves to the relay', relay, address: 'zelvanto://localhost/0123456789abcdef/nota%20de%20voz.ogg', url: `${relay}0123456789abcdef/nota%20de%20voz.ogg` },
    { name: 'without a relay it stays', relay: undefined, address: 'zelvanto://localhost/0123456789abcdef/a.ogg', url: 'zelvanto://localhost/0123456789abcdef/a.ogg' },
    { name: 'the app scheme stays', relay, address: 'zelvanto-app://localhost/a.ogg', url: 'zelvanto-app://localhost/a.ogg' },
    { name: 'another host of the scheme stays', relay, address: 'zelvanto://localhost.example/x/a.ogg', url: 'zelvanto://localhost.example/x/a.ogg' },
    { name: 'a blob stays', relay, address: 'blob:zelvanto-app://localhost/1234', url: 'blob:zelvanto-app://localhost/1234' },
  ])('player address: $name', ({ relay, address, url }) => {
    vi.spyOn(window.navigator, 'userAgent', 'get').mockReturnValue(linux);
    window.__zelvanto = { invoke: async () => null, ...(relay && { mediaRelay: relay }) };
    expect(playerUrl(address)).toBe(url);
  });
});
