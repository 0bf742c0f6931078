import type { Args } from '../shell/core';
import type { OpenResult, ThemeRecord } from '../types';
import { installFakeShell, type FakeShell, type Handler } from './fakeShell';

export const appData = '/home/ana/.local/share/com.zelvantochat.desktop';

/**
 * A fake shell over an in-memory disk: the file-system, path and dialog services and the two
 * archive commands. An archive file holds "archive:<name>" for an archive registered under that
 * name; any other content is damaged and fails to open with the backend's text.
 */
export interface FakeDisk extends FakeShell {
  /** Absolute path to content. */
  readonly files: Map<string, string>;
  readonly dirs: Set<string>;
  /** The archives the backend holds open, by id. */
  readonly openIds: Set<string>;
  /** What the next dialog answers: a path, null (cancelled) or a function for a slow answer. */
  dialogAnswer: unknown;
  /** A command's next calls throw this value (a text, as the shell rejects). */
  readonly failing: Map<string, unknown>;
  /** An absolute path for a relative one. */
  at(relative: string): string;
  /** Only the commands whose name is in `names`, in order. */
  sent(...names: string[]): { command: string; args: Args }[];
}

export const damagedText = 'no es un .zelvanto (magic)';

export function archiveFile(name: string): string {
  return `archive:${name}`;
}

export function installFakeDisk(archives: Record<string, OpenResult<ThemeRecord>> = {}): FakeDisk {
  const files = new Map<string, string>();
  const dirs = new Set<string>([appData]);
  const openIds = new Set<string>();
  const failing = new Map<string, unknown>();
  const at = (relative: string) => `${appData}/${relative}`;
  const pathOf = (args: Args, key = 'path', base = 'baseDir') =>
    args[base] === 'appLocalData' ? at(String(args[key])) : String(args[key]);
  const parent = (path: string) => path.slice(0, path.lastIndexOf('/'));
  const missing = (path: string) => `failed to read ${path}: No such file or directory (os error 2)`;

  const services: Record<string, Handler> = {
    'fs.exists': (args) => files.has(pathOf(args)) || dirs.has(pathOf(args)),
    'fs.read_text_file': (args) => {
      const content = files.get(pathOf(args));
      if (content === undefined) throw missing(pathOf(args));
      return content;
    },
    'fs.write_text_file': (args) => {
      const path = pathOf(args);
      if (!dirs.has(parent(path))) throw missing(parent(path));
      files.set(path, String(args.contents));
      return null;
    },
    'fs.mkdir': (args) => {
      dirs.add(pathOf(args));
      return null;
    },
    'fs.copy_file': (args) => {
      const from = pathOf(args, 'fromPath', 'fromPathBaseDir');
      const to = pathOf(args, 'toPath', 'toPathBaseDir');
      const content = files.get(from);
      if (content === undefined) throw missing(from);
      if (from === to) throw `failed to copy ${from} to ${to}: File exists (os error 17)`;
      if (args.keepDifferent === true) {
        const held = files.get(to);
        if (held === undefined) files.set(to, content);
        return held === undefined || held === content;
      }
      files.set(to, content);
      return null;
    },
    'fs.remove': (args) => {
      if (!files.delete(pathOf(args))) throw missing(pathOf(args));
      return null;
    },
    'path.resolve_directory': () => appData,
    'path.join': (args) => (args.paths as string[]).join('/'),
    'dialog.open': () => {
      const answer = disk.dialogAnswer;
      return typeof answer === 'function' ? answer() : answer;
    },
    open_zelvanto_path: (args) => {
      const content = files.get(String(args.path));
      if (content === undefined) throw missing(String(args.path));
      const archive = content.startsWith('archive:') ? archives[content.slice('archive:'.length)] : undefined;
      if (archive === undefined) throw damagedText;
      openIds.add(archive.id);
      return archive;
    },
    close_zelvanto: (args) => {
      openIds.delete(String(args.id));
      return null;
    },
  };

  const handlers: Record<string, Handler> = {};
  for (const [command, handler] of Object.entries(services)) {
    handlers[command] = (args) => {
      if (failing.has(command)) throw failing.get(command);
      return handler(args);
    };
  }
  const shell = installFakeShell(handlers);
  const disk: FakeDisk = {
    ...shell,
    files,
    dirs,
    openIds,
    dialogAnswer: null,
    failing,
    at,
    sent: (...names) => shell.calls.filter(({ command }) => names.includes(command)),
  };
  return disk;
}

/** An archive as the backend answers it. */
export function openResult(id: string, manifest: unknown, extra: Partial<OpenResult<ThemeRecord>> = {}): OpenResult<ThemeRecord> {
  return { id, manifest, chat: { messages: [] }, media: [], themes: [], ...extra };
}
