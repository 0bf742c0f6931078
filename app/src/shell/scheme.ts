/**
 * Base address of a custom scheme of the shell: `<scheme>://localhost/` where the web view takes
 * custom schemes directly; on Windows the shell serves them over plain HTTP at `<scheme>.localhost`.
 */
export function schemeBase(scheme: string): string {
  return /\bWindows\b/.test(window.navigator.userAgent) ? `http://${scheme}.localhost/` : `${scheme}://localhost/`;
}

/**
 * The address a media element of the web view's own player loads (`<audio>`, `<video>`): where the shell runs
 * a media relay (`window.__zelvanto.mediaRelay`, an http address on the loopback), an address on the
 * `zelvanto` scheme becomes the same rest on the relay, because that player cannot load custom schemes.
 * Every other address, and every address where there is no relay, stays as it is.
 */
export function playerUrl(address: string): string {
  const relay = window.__zelvanto?.mediaRelay;
  const base = schemeBase('zelvanto');
  if (typeof relay !== 'string' || !address.startsWith(base)) return address;
  return relay + address.slice(base.length);
}
