import { definedArgs, invoke } from './core';

/** The one base folder: paths are relative to the application-local-data folder. Without it a path must be absolute. */
export type BaseDirectory = 'appLocalData';

export interface BaseDirOptions {
  readonly baseDir?: BaseDirectory;
}

export function exists(path: string, options: BaseDirOptions = {}): Promise<boolean> {
  return invoke('fs.exists', definedArgs({ path, baseDir: options.baseDir }));
}

/** The file decoded as UTF-8, invalid sequences replaced by U+FFFD. */
export function readTextFile(path: string, options: BaseDirOptions = {}): Promise<string> {
  return invoke('fs.read_text_file', definedArgs({ path, baseDir: options.baseDir }));
}

export async function writeTextFile(path: string, contents: string, options: BaseDirOptions = {}): Promise<void> {
  await invoke('fs.write_text_file', definedArgs({ path, contents, baseDir: options.baseDir }));
}

export async function mkdir(path: string, options: BaseDirOptions & { readonly recursive?: boolean } = {}): Promise<void> {
  await invoke('fs.mkdir', definedArgs({ path, baseDir: options.baseDir, recursive: options.recursive }));
}

export interface CopyFileOptions {
  readonly fromPathBaseDir?: BaseDirectory;
  readonly toPathBaseDir?: BaseDirectory;
  /**
   * Never replace a target that holds other bytes: the answer is true when the target was absent
   * and is now a copy, or already held the same bytes (nothing is written then), and false when it
   * holds other bytes (nothing is written).
   */
  readonly keepDifferent?: boolean;
}

/** The shell's answer: null, or with `keepDifferent` whether the target now holds the source's bytes. */
export function copyFile(fromPath: string, toPath: string, options: CopyFileOptions = {}): Promise<boolean | null> {
  return invoke('fs.copy_file', definedArgs({ fromPath, toPath, ...options }));
}

export async function remove(path: string, options: BaseDirOptions = {}): Promise<void> {
  await invoke('fs.remove', definedArgs({ path, baseDir: options.baseDir }));
}
