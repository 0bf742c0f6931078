import type { DateRange, Manifest } from '../types';
import { isPlainObject, textList } from '../values';

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** A `dateRange` the screens can show: an object whose `from` and `to` are both texts. */
export function readDateRange(value: unknown): DateRange | undefined {
  if (!isPlainObject(value)) return undefined;
  const from = text(value.from);
  const to = text(value.to);
  return from !== undefined && to !== undefined ? { from, to } : undefined;
}

/**
 * The manifest as the screens read it. Any JSON value is accepted: a key of another type than the
 * screens expect counts as absent, the required ones become "" and an empty list, and only the
 * texts among `participants` are kept.
 */
export function readManifest(raw: unknown): Manifest {
  const source = isPlainObject(raw) ? raw : {};
  const displayName = text(source.displayName);
  const dateRange = readDateRange(source.dateRange);
  const skin = text(source.skin);
  return {
    title: text(source.title) ?? '',
    ...(displayName !== undefined && { displayName }),
    ...(dateRange !== undefined && { dateRange }),
    ...(skin !== undefined && { skin }),
    meSender: text(source.meSender) ?? '',
    participants: textList(source.participants),
  };
}
