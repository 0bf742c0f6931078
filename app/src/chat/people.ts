import { textList } from '../values';

/** The stored choice when it names a participant (case-sensitive), else the manifest's `meSender`. */
export function resolveMeSender(savedMeSender: unknown, manifestMeSender: unknown, participants: unknown): string {
  if (typeof savedMeSender === 'string' && savedMeSender !== '' && textList(participants).includes(savedMeSender)) {
    return savedMeSender;
  }
  return typeof manifestMeSender === 'string' ? manifestMeSender : '';
}

/**
 * The manifest's title when it differs from the display name; a two-person chat whose title is
 * its display name is titled after the other participant.
 */
export function chatTitle(
  manifestTitle: unknown,
  manifestDisplayName: unknown,
  participants: unknown,
  activeMeSender: unknown,
): string {
  const displayName = typeof manifestDisplayName === 'string' ? manifestDisplayName : undefined;
  if (typeof manifestTitle !== 'string') return displayName ?? '';
  if (manifestTitle !== displayName) return manifestTitle;
  const people = textList(participants);
  if (people.length === 2) return people.find((person) => person !== activeMeSender) ?? displayName;
  return displayName;
}

// Unicode's White_Space set, not JavaScript's: U+0085 is white space, U+FEFF is not.
const edgeWhiteSpace = /^\p{White_Space}+|\p{White_Space}+$/gu;

/**
 * A sender as compared with the user's participant: white space trimmed at both ends, lower-cased
 * without regard to any locale. A message without a sender (null or absent) counts as the empty text.
 */
export function senderKey(sender: string | null | undefined): string {
  return (sender ?? '').replace(edgeWhiteSpace, '').toLowerCase();
}

/** The first code point of the shown name (a surrogate pair stays whole), or "♡" for an empty name. */
export function avatarOf(name: string): string {
  const first = name.codePointAt(0);
  return first === undefined ? '♡' : String.fromCodePoint(first);
}
