/**
 * Base address of a custom scheme of the shell: `<scheme>://localhost/` where the web view takes
 * custom schemes directly; on Windows the shell serves them over plain HTTP at `<scheme>.localhost`.
 */
export function schemeBase(scheme: string): string {
  return /\bWindows\b/.test(window.navigator.userAgent) ? `http://${scheme}.localhost/` : `${scheme}://localhost/`;
}
