// Text the user types or pastes can hold a lone UTF-16 surrogate (a broken
// emoji from an input method or a clipboard). Such a string cannot be
// written as UTF-8, so one of them would make every later save of the whole
// document fail. Every text entering the store goes through here first.

const SURROGATE_PAIR_OR_LONE = /[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g;

/** `text` with every lone surrogate replaced by U+FFFD; pairs are kept. */
export function wellFormedText(text: string): string {
  return text.replace(SURROGATE_PAIR_OR_LONE, (match) => (match.length === 2 ? match : "\uFFFD"));
}

/** A well-formed, trimmed copy of a user's text; "" for anything but a string. */
export function userText(value: unknown): string {
  return typeof value === "string" ? wellFormedText(value).trim() : "";
}
