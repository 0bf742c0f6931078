// White space that the normal rendering of text would change: a tab, a line break (LF, CR, form
// feed), two spaces in a row, or a space at either end of the text.
const collapsible = /[\t\n\r\f]| {2}|^ | $/;

/**
 * Whether a message text must be laid out with its white space kept (pre-wrap). A text without
 * such white space looks the same either way, and WebKit lays it out faster without pre-wrap.
 */
export function keepsWhiteSpace(text: string): boolean {
  return collapsible.test(text);
}
