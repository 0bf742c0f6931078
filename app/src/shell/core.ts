/** The command bridge that the shell injects before any page script runs. */
export interface Bridge {
  /** Resolves with the answer's JSON value; rejects with the error text as a plain string. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Base address (`http://127.0.0.1:<port>/<token>/`) of the shell's media relay; absent where there is none. */
  readonly mediaRelay?: string;
}

declare global {
  interface Window {
    __zelvanto?: Bridge;
  }
}

export type Args = Record<string, unknown>;

/** Sends a backend command or a "<service>.<command>" shell request. */
export function invoke<T = unknown>(command: string, args: Args = {}): Promise<T> {
  const bridge = window.__zelvanto;
  if (bridge === undefined) return Promise.reject('El puente de comandos no está disponible');
  return bridge.invoke(command, args) as Promise<T>;
}

/** `args` without its undefined values, so the shell sees an absent key rather than null. */
export function definedArgs(args: Args): Args {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}
