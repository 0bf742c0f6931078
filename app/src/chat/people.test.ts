import { describe, expect, test } from 'vitest';
import { avatarOf, chatTitle, resolveMeSender, senderKey } from './people';

describe('chatTitle', () => {
  test.each([
    { why: 'two people: the other one than the user', title: 'X', displayName: 'X', people: ['A', 'B'], me: 'A', expected: 'B' },
    { why: 'two people, the user second', title: 'X', displayName: 'X', people: ['A', 'B'], me: 'B', expected: 'A' },
    { why: 'two people, the user none of them', title: 'X', displayName: 'X', people: ['A', 'B'], me: 'C', expected: 'A' },
    { why: 'two people, both the user', title: 'X', displayName: 'X', people: ['A', 'A'], me: 'A', expected: 'X' },
    { why: 'a match of the participant is exact', title: 'X', displayName: 'X', people: ['A', 'B'], me: 'a', expected: 'A' },
    { why: 'three people', title: 'X', displayName: 'X', people: ['A', 'B', 'C'], me: 'A', expected: 'X' },
    { why: 'a title of its own', title: 'Y', displayName: 'X', people: ['A', 'B'], me: 'A', expected: 'Y' },
    { why: 'no display name counts as different', title: 'Y', displayName: undefined, people: ['A', 'B'], me: 'A', expected: 'Y' },
    { why: 'an empty title differs from the display name', title: '', displayName: 'X', people: ['A', 'B'], me: 'A', expected: '' },
    { why: 'a title that is no text gives way to the display name', title: 7, displayName: 'X', people: ['A', 'B'], me: 'A', expected: 'X' },
    { why: 'neither is text', title: null, displayName: undefined, people: ['A', 'B'], me: 'A', expected: '' },
    { why: 'participants that are no list', title: 'X', displayName: 'X', people: 'A,B', me: 'A', expected: 'X' },
  ])('$why', ({ title, displayName, people, me, expected }) => {
    expect(chatTitle(title, displayName, people, me)).toBe(expected);
  });
});

describe('resolveMeSender', () => {
  test.each([
    { why: 'a stored participant wins', saved: 'B', manifest: 'A', people: ['A', 'B'], expected: 'B' },
    { why: 'a stored choice no longer among the participants', saved: 'C', manifest: 'A', people: ['A', 'B'], expected: 'A' },
    { why: 'the stored choice is compared exactly', saved: 'b', manifest: 'A', people: ['A', 'B'], expected: 'A' },
    { why: 'an empty stored choice', saved: '', manifest: 'A', people: ['A', ''], expected: 'A' },
    { why: 'the manifest value stands even outside the participants', saved: undefined, manifest: 'Z', people: ['A'], expected: 'Z' },
    { why: 'a manifest value that is no text', saved: undefined, manifest: 3, people: ['A'], expected: '' },
    { why: 'participants that are no list', saved: 'A', manifest: 'B', people: null, expected: 'B' },
  ])('$why', ({ saved, manifest, people, expected }) => {
    expect(resolveMeSender(saved, manifest, people)).toBe(expected);
  });
});

test.each([
  ['  Ana ', 'ana'],
  ['\u00a0ANA\n', 'ana'],
  // The locale-independent mapping: a Turkish dotted capital I is not folded to a plain i.
  ['İ', 'i̇'],
  ['', ''],
  // Unicode's White_Space set: NEL and the other separators are trimmed, the byte order mark is not.
  ['\u0085Ana\u2028', 'ana'],
  ['\u1680\u3000Ana\u205f\u202f', 'ana'],
  ['\ufeffAna\ufeff', '\ufeffana\ufeff'],
  [null, ''],
  [undefined, ''],
])('senderKey(%j) is %j', (sender, key) => {
  expect(senderKey(sender)).toBe(key);
});

test.each([
  ['Ana', 'A'],
  ['', '♡'],
  ['😀 party', '😀'],
  ['🇪🇸 Spain', '🇪'],
  ['👩‍👩‍👧 family', '👩'],
])('avatar of %j is %j', (name, avatar) => {
  expect(avatarOf(name)).toBe(avatar);
});
