import { describe, expect, test } from 'vitest';
import { writeBack } from './writeBack';

/** A list nested 100,000 deep: JSON.parse reads it, JSON.stringify overflows the stack on it. */
const deep = (): unknown => JSON.parse('['.repeat(100_000) + ']'.repeat(100_000));

describe('writeBack', () => {
  test('a collection that can be written is kept as it is', () => {
    const list = [{ id: 'a', extra: { nested: [1, 2] } }, 'texto', null];
    expect(writeBack(list)).toEqual({ kept: list, text: JSON.stringify(list), partial: false });
    expect(writeBack(list).kept).toBe(list);
  });

  test.each([
    {
      case: 'a list member that cannot be written goes; the others stay in order',
      collection: () => ['a', deep(), { id: 'b' }],
      kept: ['a', { id: 'b' }],
    },
    {
      case: 'a member object loses only its keys that cannot be written, unknown keys included',
      collection: () => [{ id: 'a', extra: deep(), title: 'T', future: { x: 1 } }],
      kept: [{ id: 'a', title: 'T', future: { x: 1 } }],
    },
    {
      case: 'the records of an object collection, each on its own',
      collection: () => ({ r1: { skin: 'classic', deep: deep() }, r2: { palette: 'noche' }, r3: deep() }),
      kept: { r1: { skin: 'classic' }, r2: { palette: 'noche' } },
    },
    {
      case: 'values JSON leaves out stay left out; a key "__proto__" stays an own key',
      collection: () => [{ id: 'a', gone: undefined, ['__proto__']: 1, deep: deep() }, undefined, deep()],
      kept: [JSON.parse('{"id":"a","__proto__":1}'), undefined],
    },
  ])('$case', ({ collection, kept }) => {
    const written = writeBack(collection() as never);
    expect(written.partial).toBe(true);
    expect(written.kept).toStrictEqual(kept);
    expect(written.text).toBe(JSON.stringify(kept));
  });
});
