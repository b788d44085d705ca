// What every slice of the frame store is given, and what it gives back. The
// store (frameStore.ts) makes one kit, hands it to each slice creator and
// puts their state, actions and running parts together.

import type { CueName } from "../../../engine/cues";
import type { Task } from "../../../engine/document";
import type { Timers } from "../../../engine/host";
import { promiseOf } from "../../../engine/promises";
import type { TaskStore, TaskStoreState } from "../../../engine/store";
import type { NotificationPayload, OndaroBridge } from "../../bridge/types";
import type { FrameActions, FrameState } from "../frameState";
import type { FrameCarry, PageCarry } from "../pageCarry";
import type { KeyValueStorage } from "../preferences";

export interface FrameSound {
  isEnabled(): boolean;
  setEnabled(on: boolean): void;
  playCue(name: CueName): void;
}

export interface FrameKit {
  getState(): FrameState;
  /** Changes the state and tells the listeners, only when a value changed. */
  set(patch: Partial<FrameState>): void;
  /** The whole store's actions, for a slice that runs another's (the key table, a handed-over task). */
  actions(): FrameActions;
  readonly taskStore: TaskStore;
  /** window.ondaro, or null outside the desktop app. Members are checked before each use. */
  readonly bridge: Partial<OndaroBridge> | null;
  readonly storage: KeyValueStorage | null;
  readonly sound: FrameSound;
  readonly timers: Timers;
  clock(): number;
  /** What the page this one replaces held in memory, or null on a fresh start. */
  readonly carry: PageCarry | null;
  /** The frame's part of it, each piece read with care. */
  readonly carried: Partial<FrameCarry>;
  /** The tap cue of a button. */
  tap(): void;
  notify(payload: NotificationPayload): void;
}

/** What a slice runs while the frame is on screen. */
export interface SliceRun {
  /** After every change of the tasks or of the frame, in the store's order. */
  sync?(tasksState: TaskStoreState): void;
  /** An answer to one of the view's notifications; true when it was this slice's to take. */
  answer?(id: string): boolean;
  stop?(): void;
}

export interface FrameSlice<S extends Partial<FrameState>, A extends Partial<FrameActions>> {
  readonly state: S;
  readonly actions: A;
  /** Arms what belongs to the frame being on screen. */
  start?(): SliceRun;
}

/** Calls a bridge member when it exists; a throw or rejection is swallowed. */
export function callQuietly<T>(
  bridge: Partial<OndaroBridge> | null | undefined,
  run: (b: Partial<OndaroBridge>) => Promise<T> | undefined,
): Promise<T | undefined> {
  if (!bridge) return Promise.resolve(undefined);
  return promiseOf(() => run(bridge)).catch(() => undefined);
}

export function taskTitle(task: Task): string {
  const title: unknown = task.title;
  return typeof title === "string" ? title : typeof title === "number" ? String(title) : "";
}
