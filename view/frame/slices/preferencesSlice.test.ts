// The view preferences and the sound switch, through the frame store.

import { T0 } from "../../../engine/store.testkit";
import { timerHiddenOf } from "../frameState";
import type { KeyValueStorage } from "../preferences";
import { memoryStorage, setup } from "../frameStore.testkit";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: preferences and toggles", () => {
  it("starts from the stored preferences and the sound flag", async () => {
    const storage = memoryStorage({ "ondaro:timerHidden": "true", "ondaro:checkInMinutes": "45", "ondaro:pauseReminderMinutes": "0" });
    const { s } = await setup({ storage, sound: false });
    expect(s()).toMatchObject({ tab: "ondaro", soundOn: false, timerHiddenPreference: true, checkInMinutes: 20, pauseReminderMinutes: 0, alwaysOnTop: false });
  });

  it("timer toggle: a surprise countdown is revealed without touching the preference, then the preference flips", async () => {
    const { a, s, storage, cues, harness } = await setup();
    a.createTask("Surprise", 30, { hideTimer: true });
    expect(harness.store.getState().activeTask?.status).toBe("countdown");
    expect(timerHiddenOf(s())).toBe(true);
    a.toggleTimerHidden();
    expect(s()).toMatchObject({ perTaskHiddenTimer: false, timerHiddenPreference: false });
    expect((storage as ReturnType<typeof memoryStorage>).entries["ondaro:timerHidden"]).toBeUndefined();
    a.toggleTimerHidden();
    expect(s()).toMatchObject({ perTaskHiddenTimer: false, timerHiddenPreference: true });
    expect((storage as ReturnType<typeof memoryStorage>).entries["ondaro:timerHidden"]).toBe("true");
    a.toggleTimerHidden();
    expect((storage as ReturnType<typeof memoryStorage>).entries["ondaro:timerHidden"]).toBe("false");
    expect(cues).toEqual(["tap", "tap", "tap"]);
  });

  it("the per-task hidden timer follows each scheduling and outlives the task", async () => {
    const { a, s, harness } = await setup();
    a.createTask("A", 30, { hideTimer: true, categoryId: undefined });
    expect(harness.store.getState().activeTask).toMatchObject({ title: "A", categoryId: null });
    harness.actions.startEarlyNow();
    harness.actions.completeTask();
    expect(s().perTaskHiddenTimer).toBe(true);
    harness.actions.dismissSummary();
    a.createTask("B", 30);
    expect(s().perTaskHiddenTimer).toBe(false);
  });

  it("sound toggle stores through the setter and taps only when switched on", async () => {
    const { a, s, cues, soundOn } = await setup();
    a.toggleSound();
    expect([s().soundOn, soundOn(), cues]).toEqual([false, false, []]);
    a.toggleSound();
    expect([s().soundOn, soundOn(), cues]).toEqual([true, true, ["tap"]]);
  });

  it("check-in choices are stored as text and clear a due pause check-in", async () => {
    const { a, s, storage, cues } = await setup();
    a.setCheckInMinutes(30);
    a.setPauseReminderMinutes(0);
    expect(s()).toMatchObject({ checkInMinutes: 30, pauseReminderMinutes: 0, pauseCheckInDue: false });
    expect((storage as ReturnType<typeof memoryStorage>).entries).toEqual({ "ondaro:checkInMinutes": "30", "ondaro:pauseReminderMinutes": "0" });
    expect(cues).toEqual(["tap", "tap"]);
  });

  it("a failed preference write still changes the value in memory", async () => {
    const storage: KeyValueStorage = { getItem: () => null, setItem: () => { throw new Error("quota"); } };
    const { a, s } = await setup({ storage });
    a.setCheckInMinutes(0);
    a.toggleTimerHidden();
    expect(s()).toMatchObject({ checkInMinutes: 0, timerHiddenPreference: true });
  });
});
