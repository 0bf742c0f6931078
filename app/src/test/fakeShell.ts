import type { Args } from '../shell/core';

export type Handler = (args: Args) => unknown;

export interface FakeShell {
  /** Every request in order, with its arguments. */
  readonly calls: { command: string; args: Args }[];
}

/**
 * Puts a fake command bridge where the shell would inject the real one. A handler's return value
 * is the answer; a thrown value becomes the rejection; an unknown command is rejected like the shell does.
 */
export function installFakeShell(handlers: Record<string, Handler> = {}): FakeShell {
  const calls: FakeShell['calls'] = [];
  window.__zelvanto = {
    async invoke(command, args = {}) {
      calls.push({ command, args });
      const handler = handlers[command];
      if (handler === undefined) throw `command ${command} not found`;
      return handler(args);
    },
  };
  return { calls };
}
