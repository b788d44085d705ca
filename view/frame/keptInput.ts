// Input a screen holds in its own React state (a title being typed, a note
// half written), kept when the page is let go while hidden: each such state
// registers under a key, is gathered into the page's carry, and a page loaded
// again starts that state from what was gathered.

import { useEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";

export interface KeptInput {
  /** Every registered state's value now, by key. */
  gather(): Record<string, unknown>;
  /** The values a new page starts from; each is taken once. */
  seed(values: Record<string, unknown>): void;
  take(key: string): { value: unknown } | null;
  register(key: string, read: () => unknown): () => void;
}

export function createKeptInput(): KeptInput {
  const readers = new Map<string, () => unknown>();
  const seeds = new Map<string, unknown>();
  return {
    gather() {
      const values: Record<string, unknown> = {};
      for (const [key, read] of readers) values[key] = read();
      return values;
    },
    seed(values) {
      seeds.clear();
      for (const [key, value] of Object.entries(values)) seeds.set(key, value);
    },
    take(key) {
      if (!seeds.has(key)) return null;
      const value = seeds.get(key);
      seeds.delete(key);
      return { value };
    },
    register(key, read) {
      readers.set(key, read);
      return () => {
        if (readers.get(key) === read) readers.delete(key);
      };
    },
  };
}

/** The page's one registry. */
export const keptInput = createKeptInput();

/**
 * useState whose value is kept across the page being let go. `accept` says
 * whether a seeded value fits; one that does not gives `initial`.
 */
export function useKeptState<T>(
  key: string,
  initial: T | (() => T),
  accept: (value: unknown) => value is T,
  registry: KeptInput = keptInput,
): [T, Dispatch<SetStateAction<T>>] {
  const [value, setValue] = useState<T>(() => {
    const seeded = registry.take(key);
    if (seeded && accept(seeded.value)) return seeded.value;
    return typeof initial === "function" ? (initial as () => T)() : initial;
  });
  const latest = useRef(value);
  latest.current = value;
  useEffect(() => registry.register(key, () => latest.current), [key, registry]);
  return [value, setValue];
}
