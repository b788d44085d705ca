// A page that shows the focus or the countdown screen at the app's content
// size and advances its clock one second at a time on request, measuring what
// each second costs: React's render and commit, style and layout, and which
// DOM nodes changed.
import { Profiler, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import type { Task } from "../../../engine/document";
import { CountdownScreen } from "../../../view/screens/countdown/CountdownScreen";
import { FocusScreen } from "../../../view/screens/focus/FocusScreen";
import "../../../view/theme/theme.css";

export type BenchScreen = "focus" | "countdown";

export interface SecondCost {
  /** Render and commit, as React's profiler measures them. */
  reactMs: number;
  /** The whole update, from the state change to the end of layout. */
  totalMs: number;
  /** Distinct DOM nodes with a changed attribute, text or child list. */
  nodesTouched: number;
  /** Reels whose column moved. */
  reelsMoved: number;
  /** Digits that differ between the clock texts before and after. */
  digitsChanged: number;
}

const T0 = Date.UTC(2025, 0, 6, 9, 0, 0);
const MIN = 60_000;
const noop = () => {};

function task(which: BenchScreen): Task {
  return {
    id: "bench",
    title: "Write the quarterly report",
    categoryId: null,
    status: which === "focus" ? "active" : "countdown",
    initialDelayMinutes: 90,
    createdAt: T0,
    countdownStartedAt: T0,
    scheduledStartAt: T0 + 90 * MIN,
    fiveMinWarningSent: false,
    acceptedAt: which === "focus" ? T0 : null,
    acceptedEarly: false,
    postponeCount: 0,
    keepGoingCount: 2,
    activeWorkMs: 0,
    lastResumedAt: which === "focus" ? T0 : null,
    completedAt: null,
    events: [],
    firstStep: "Open the draft",
  };
}

let root: Root | null = null;
let advance: (() => void) | null = null;
let reactMs = 0;

function Harness({ which }: { which: BenchScreen }) {
  const [now, setNow] = useState(T0 + 1000);
  advance = () => setNow((n) => n + 1000);
  const t = task(which);
  return (
    <Profiler id={which} onRender={(_id, _phase, actual) => (reactMs += actual)}>
      <div style={{ width: 472, height: 568, position: "relative" }}>
        {which === "focus" ? (
          <FocusScreen
            task={t}
            category={null}
            now={now}
            timerHidden={false}
            onToggleTimerHidden={noop}
            lastKeepGoingAt={null}
            pauseCheckInDue={false}
            onSnoozePause={noop}
            onReschedulePaused={noop}
            onAddBrainDump={noop}
            brainDumpOpenSignal={0}
            onPause={noop}
            onResume={noop}
            onParkTask={() => null}
            onKeepGoing={noop}
            onDismissTryFiveMin={noop}
            onComplete={noop}
          />
        ) : (
          <CountdownScreen
            task={t}
            category={null}
            now={now}
            timerHidden={false}
            onToggleTimerHidden={noop}
            onStartEarlyNow={noop}
            onCancel={noop}
          />
        )}
      </div>
    </Profiler>
  );
}

function clockLabel(): string {
  return document.querySelector('[role="timer"]')?.getAttribute("aria-label") ?? "";
}

function changedDigits(before: string, after: string): number {
  let count = 0;
  const a = Array.from(before).reverse();
  const b = Array.from(after).reverse();
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i] && /\d/.test(b[i] ?? "")) count++;
  return count;
}

let observer: MutationObserver | null = null;

const bench = {
  mount(which: BenchScreen) {
    root?.unmount();
    observer?.disconnect();
    const host = document.getElementById("root")!;
    root = createRoot(host);
    flushSync(() => root!.render(<Harness which={which} />));
    observer = new MutationObserver(() => {});
    observer.observe(host, { subtree: true, childList: true, attributes: true, characterData: true });
  },
  /** Advances the clock by one second and reports what it cost. */
  second(): SecondCost {
    const before = clockLabel();
    observer!.takeRecords();
    reactMs = 0;
    const start = performance.now();
    flushSync(() => advance!());
    void document.body.offsetHeight; // style and layout now, inside the measurement
    const totalMs = performance.now() - start;
    const records = observer!.takeRecords();
    const nodes = new Set<Node>();
    const reels = new Set<Node>();
    for (const r of records) {
      nodes.add(r.target);
      if (r.target instanceof Element && r.target.classList.contains("digit-reel-column")) reels.add(r.target);
    }
    return { reactMs, totalMs, nodesTouched: nodes.size, reelsMoved: reels.size, digitsChanged: changedDigits(before, clockLabel()) };
  },
  /** Runs `count` seconds and returns each one's cost. */
  seconds(count: number): SecondCost[] {
    return Array.from({ length: count }, () => bench.second());
  },
};

declare global {
  interface Window {
    __clockBench: typeof bench;
  }
}
window.__clockBench = bench;
