// The program that users run never lets WebDriver take it over: only the
// automation build (a compile-time option) answers a session.
//   ZELVANTO_PLAIN_PROGRAM=<the normal program> node --test no_automation.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { start } from './webdriver/harness.mjs';

test('a WebDriver session cannot start the normal program', async () => {
  const program = process.env.ZELVANTO_PLAIN_PROGRAM;
  assert.ok(program, 'ZELVANTO_PLAIN_PROGRAM must be set');
  await assert.rejects(start({ program, sessionTimeout: 10_000 }), /POST \/session|timeout|aborted/i);
});
