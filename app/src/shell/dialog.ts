import { definedArgs, invoke } from './core';

export interface DialogFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

export interface OpenDialogOptions {
  readonly multiple?: boolean;
  readonly directory?: boolean;
  readonly title?: string;
  readonly filters?: readonly DialogFilter[];
}

/** The native file-open dialog: the chosen absolute path, or null when cancelled. The shell admits the file to the fs scope. */
export function open(options: OpenDialogOptions = {}): Promise<unknown> {
  return invoke('dialog.open', definedArgs({ ...options }));
}
