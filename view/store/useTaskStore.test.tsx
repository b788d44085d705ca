// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTaskStore, type TaskStore } from "../../engine/store";
import { useTaskStore } from "./useTaskStore";
import { createBrowserTaskStore, documentVisibility, storeBridgeFrom } from "./browserStore";

function Status({ store, renders }: { store: TaskStore; renders: { count: number } }) {
  const state = useTaskStore(store);
  renders.count++;
  return (
    <p>
      {state.isLoaded ? "loaded" : "loading"} {state.activeTask?.status ?? "idle"} {state.now}
    </p>
  );
}

const T0 = Date.UTC(2025, 0, 6, 9, 0, 0);

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
  delete (window as { ondaro?: unknown }).ondaro;
});

describe("useTaskStore", () => {
  it("re-renders on changes and not on tick steps that change nothing", () => {
    const store = createTaskStore({ bridge: null, playCue: () => {} });
    const renders = { count: 0 };
    render(<Status store={store} renders={renders} />);
    expect(screen.getByText(`loaded idle ${T0}`)).toBeTruthy();

    act(() => store.actions.createTask("Read", 10));
    expect(screen.getByText(`loaded countdown ${T0}`)).toBeTruthy();
    const after = renders.count;
    act(() => void vi.advanceTimersByTime(500));
    expect(renders.count).toBe(after);
    act(() => void vi.advanceTimersByTime(500));
    expect(screen.getByText(`loaded countdown ${T0 + 1000}`)).toBeTruthy();
    store.dispose();
  });
});

describe("the browser wiring", () => {
  it("works in memory without a bridge", () => {
    const store = createBrowserTaskStore();
    expect(store.getState()).toMatchObject({ isLoaded: true, loadFailed: false });
    store.dispose();
  });

  it("loads through window.ondaro and steps the tick when the page becomes visible", async () => {
    const doc = {
      version: 1,
      activeTaskId: "t1",
      categories: [],
      tasks: [
        {
          id: "t1", title: "Read", categoryId: null, status: "active", initialDelayMinutes: 5, createdAt: T0, countdownStartedAt: T0,
          scheduledStartAt: T0, fiveMinWarningSent: true, acceptedAt: T0, acceptedEarly: false, postponeCount: 0, keepGoingCount: 0,
          activeWorkMs: 0, lastResumedAt: T0, completedAt: null, events: [],
        },
      ],
    };
    const host = { loadData: vi.fn(() => Promise.resolve(doc)), saveData: vi.fn(() => Promise.resolve()) };
    (window as { ondaro?: unknown }).ondaro = host;
    const store = createBrowserTaskStore();
    for (let i = 0; i < 5; i++) await Promise.resolve();
    expect(store.getState().isLoaded).toBe(true);
    expect(store.getState().activeTask?.id).toBe("t1");

    const hidden = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    vi.advanceTimersByTime(5_300);
    expect(store.getState().now).toBe(T0);
    hidden.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(store.getState().now).toBe(T0 + 5_300);
    hidden.mockRestore();
    store.dispose();
  });

  it("turns a missing bridge member into a failed call and registers the resume and action hooks", async () => {
    const resume = vi.fn(() => () => {});
    const off = vi.fn();
    const actions = vi.fn(() => off);
    const bridge = storeBridgeFrom({ onSystemResume: resume, onNotificationAction: actions })!;
    await expect(bridge.saveData({})).rejects.toThrow("saveData");
    const callback = () => {};
    bridge.onSystemResume!(callback);
    expect(resume).toHaveBeenCalledWith(callback);
    const chosen = (_id: string) => {};
    bridge.onNotificationAction!(chosen)();
    expect(actions).toHaveBeenCalledWith(chosen);
    expect(off).toHaveBeenCalledTimes(1);
    // An older host without the hook: registering does nothing and fails nothing.
    expect(() => storeBridgeFrom({})!.onNotificationAction!(chosen)()).not.toThrow();
    expect(storeBridgeFrom(undefined)).toBeNull();
  });

  it("reports visibility only on becoming visible", () => {
    const seen = vi.fn();
    const state = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    const off = documentVisibility(document).onBecameVisible(seen);
    document.dispatchEvent(new Event("visibilitychange"));
    expect(seen).not.toHaveBeenCalled();
    state.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(seen).toHaveBeenCalledTimes(1);
    off();
    document.dispatchEvent(new Event("visibilitychange"));
    expect(seen).toHaveBeenCalledTimes(1);
    state.mockRestore();
  });
});
