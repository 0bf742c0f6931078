/**
 * Asks a yes/no question in the web view's own modal box. Only a plain `true` is a yes: a shell
 * whose box answers with a promise or any other value is taken for no.
 */
export async function confirm(question: string): Promise<boolean> {
  return (await Promise.resolve(window.confirm(question))) === true;
}
