// Cost of a tick step and of an action on a document with 10,000 tasks.
// Run: npx vitest bench --run engine/store.bench.ts

import { bench, describe } from "vitest";
import type { OndaroDocument, Task } from "./document";
import type { Timers } from "./host";
import { createTaskStore, type TaskStore } from "./store";

const T0 = Date.UTC(2025, 0, 6, 9, 0, 0);
const COUNT = 10_000;

function bigDocument(): OndaroDocument {
  const tasks: Task[] = [];
  for (let i = 0; i < COUNT; i++) {
    const status = i === COUNT - 1 ? "active" : i % 10 === 0 ? "paused" : i % 17 === 0 ? "cancelled" : "completed";
    tasks.push({
      id: `task-${i}`,
      title: `Task number ${i}`,
      categoryId: i % 3 === 0 ? "p1" : null,
      status,
      initialDelayMinutes: 15,
      createdAt: T0 - (COUNT - i) * 3_600_000,
      countdownStartedAt: T0 - (COUNT - i) * 3_600_000,
      scheduledStartAt: T0 - (COUNT - i) * 3_600_000 + 900_000,
      fiveMinWarningSent: true,
      acceptedAt: T0 - (COUNT - i) * 3_600_000 + 900_000,
      acceptedEarly: false,
      postponeCount: i % 4,
      keepGoingCount: i % 5,
      activeWorkMs: 1_500_000,
      lastResumedAt: status === "active" ? T0 - 60_000 : null,
      completedAt: status === "completed" ? T0 - (COUNT - i) * 3_600_000 + 2_400_000 : null,
      events: [
        { type: "created", timestamp: T0 - (COUNT - i) * 3_600_000, meta: { delayMinutes: 15 } },
        { type: "started", timestamp: T0 - (COUNT - i) * 3_600_000 + 900_000, meta: { acceptedEarly: false, tryFiveMin: false } },
      ],
    });
  }
  return { version: 1, activeTaskId: `task-${COUNT - 1}`, categories: [{ id: "p1", name: "Work", color: "#F2F2F2", createdAt: T0 }], tasks };
}

function benchStore() {
  let wall = T0;
  let tick: () => void = () => {};
  const timers: Timers = {
    setInterval: (fn) => {
      tick = fn;
      return 1;
    },
    clearInterval: () => {},
    setTimeout: () => 2,
    clearTimeout: () => {},
  };
  const doc = bigDocument();
  let store: TaskStore | null = null;
  store = createTaskStore({
    bridge: {
      loadData: () => Promise.resolve(doc),
      saveData: () => Promise.resolve(),
      showNotification: () => Promise.resolve(),
      focusWindow: () => Promise.resolve(),
    },
    clock: () => wall,
    timers,
  });
  return {
    get store() {
      return store!;
    },
    step: () => tick(),
    setWall: (t: number) => (wall = t),
    advance: (ms: number) => (wall += ms),
  };
}

const s = benchStore();
await new Promise((resolve) => setTimeout(resolve, 0)); // let the load land

describe("task store with 10,000 tasks", () => {
  bench("tick step, same second (no change)", () => {
    s.step();
  });

  bench("tick step, next second (now moves)", () => {
    s.advance(1000);
    s.step();
  });

  bench("action: addBrainDumpNote", () => {
    s.store.actions.addBrainDumpNote("a thought");
  });

  bench("action: pauseWork then resumeWork", () => {
    s.advance(1000);
    s.store.actions.pauseWork();
    s.store.actions.resumeWork();
  });
});
