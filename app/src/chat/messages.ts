import type { Attachment, ChatMessage } from '../types';
import { isPlainObject } from '../values';

function textOr(value: unknown, fallback: string): string {
  return typeof value === 'string' ? value : fallback;
}

function readAttachment(value: unknown): Attachment | null {
  if (!isPlainObject(value)) return null;
  return { fileName: textOr(value.fileName, ''), kind: textOr(value.kind, ''), omitted: value.omitted === true };
}

function readMessage(value: Record<string, unknown>): ChatMessage {
  const { id } = value;
  return {
    id: typeof id === 'string' || typeof id === 'number' ? String(id) : '',
    ts: textOr(value.ts, ''),
    sender: textOr(value.sender, ''),
    kind: textOr(value.kind, ''),
    text: textOr(value.text, ''),
    attachment: readAttachment(value.attachment),
    edited: value.edited === true,
  };
}

/**
 * What readMessages gave for each list it read. An archive's chat stays in memory while the program
 * runs, and opening it again need not read its messages again: some 20 ms at 50,000 messages.
 */
const alreadyRead = new WeakMap<readonly unknown[], readonly ChatMessage[]>();

/**
 * The chat's `messages` as the chat view draws them, in list order. chat.json is only known to be
 * JSON: anything but a list is an empty chat, an element that is no object is left out, and a key
 * of the wrong type reads as absent.
 */
export function readMessages(messages: unknown): readonly ChatMessage[] {
  if (!Array.isArray(messages)) return [];
  let rows = alreadyRead.get(messages);
  if (rows === undefined) alreadyRead.set(messages, (rows = messages.filter(isPlainObject).map(readMessage)));
  return rows;
}
