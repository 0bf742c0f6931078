import { invoke } from './core';

/** Absolute path of the application-local-data folder. */
export function resolveDirectory(directory: 'appLocalData'): Promise<string> {
  return invoke('path.resolve_directory', { directory });
}

/** The paths joined with the system's separator. */
export function join(...paths: string[]): Promise<string> {
  return invoke('path.join', { paths });
}
