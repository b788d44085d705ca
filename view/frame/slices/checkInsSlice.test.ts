// The pause and focus check-ins and the answers to them, through the frame store.

import { docWith, fixtures, MIN, T0 } from "../../../engine/store.testkit";
import { answeringBridge, memoryStorage, notices, setup } from "../frameStore.testkit";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: check-ins", () => {
  it("reschedule from the pause check-in parks the task and opens its new countdown", async () => {
    const { a, s, harness } = await setup({ doc: docWith([fixtures.paused({ id: "p1" })], "p1") });
    a.selectTab("settings");
    a.reschedulePaused();
    expect(harness.store.getState().activeTask).toBeNull();
    expect(s()).toMatchObject({ scheduleParkedId: "p1", tab: "ondaro", pauseCheckInDue: false });
    a.clearScheduleParkedId();
    a.scheduleParkedTask("p1", 15, { hideTimer: true });
    expect(s()).toMatchObject({ scheduleParkedId: null, perTaskHiddenTimer: true });
    expect(harness.store.getState().activeTask).toMatchObject({ id: "p1", status: "countdown" });
  });

  it("fires once after the reminder minutes; +5m break re-arms; resume cancels", async () => {
    const { bridge, s, a, cues, harness } = await setup({ doc: docWith([fixtures.active({ id: "t", title: "Essay" })], "t"), sound: false });
    harness.actions.pauseWork();
    await vi.advanceTimersByTimeAsync(5 * MIN - 1);
    expect(s().pauseCheckInDue).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(s().pauseCheckInDue).toBe(true);
    expect(cues).toEqual(["warning5m"]);
    expect(notices(bridge)).toEqual([
      expect.objectContaining({
        title: "Still taking a breather?",
        body: '"Essay" has been paused for 5m \u2014 resume, add 5m, or reschedule.',
        silent: false,
      }),
    ]);
    await vi.advanceTimersByTimeAsync(20 * MIN);
    expect(notices(bridge)).toHaveLength(1);

    a.snoozePause();
    expect(s().pauseCheckInDue).toBe(false);
    await vi.advanceTimersByTimeAsync(5 * MIN);
    expect(notices(bridge)).toHaveLength(2);

    a.snoozePause();
    harness.actions.resumeWork();
    await vi.advanceTimersByTimeAsync(30 * MIN);
    expect(notices(bridge).filter((n) => n.title.startsWith("Still taking"))).toHaveLength(2);
  });

  it("waits the full ten minutes after a snooze at the setting 10; off at 0", async () => {
    const storage = memoryStorage({ "ondaro:pauseReminderMinutes": "10", "ondaro:checkInMinutes": "0" });
    const { bridge, a, harness } = await setup({ storage, doc: docWith([fixtures.paused({ id: "t" })], "t") });
    await vi.advanceTimersByTimeAsync(10 * MIN);
    expect(notices(bridge)).toHaveLength(1);
    a.snoozePause();
    await vi.advanceTimersByTimeAsync(10 * MIN - 1);
    expect(notices(bridge)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(notices(bridge)).toHaveLength(2);
    a.setPauseReminderMinutes(0);
    harness.actions.resumeWork();
    harness.actions.pauseWork();
    await vi.advanceTimersByTimeAsync(60 * MIN);
    expect(notices(bridge)).toHaveLength(2);
  });

  it("the pause check-in's buttons resume or snooze while the check-in is due", async () => {
    const { bridge, choose } = answeringBridge();
    const storage = memoryStorage({ "ondaro:checkInMinutes": "0" });
    const { s, harness, cues } = await setup({ bridge, storage, doc: docWith([fixtures.paused({ id: "t" })], "t") });
    choose("snoozePause:t"); // not due yet: the card has no such button
    expect(s().pauseSnoozeCount).toBe(0);
    await vi.advanceTimersByTimeAsync(5 * MIN);
    const ids = notices(bridge)[0].actions!.map((action) => action.id);
    expect(ids).toEqual(["resume:t", "snoozePause:t"]);

    choose("snoozePause:t");
    expect(s()).toMatchObject({ pauseCheckInDue: false, pauseSnoozeCount: 1 });
    expect(cues).toEqual(["warning5m", "tap"]);
    await vi.advanceTimersByTimeAsync(5 * MIN);
    expect(s().pauseCheckInDue).toBe(true);

    choose("resume:t");
    expect(harness.current()?.status).toBe("active");
    const resumed = harness.doc();
    choose("resume:t"); // again, from the first notification: stale
    choose("snoozePause:t");
    expect(harness.doc()).toBe(resumed);
    expect(s().pauseSnoozeCount).toBe(1);
  });

  it("the focus check-in's Keep going counts momentum for its task only", async () => {
    const { bridge, choose } = answeringBridge();
    const storage = memoryStorage({ "ondaro:pauseReminderMinutes": "0" });
    const task = fixtures.active({ id: "t", activeWorkMs: 20 * MIN });
    const { harness } = await setup({ bridge, storage, doc: docWith([task], "t") });
    expect(notices(bridge)[0].actions).toEqual([{ id: "keepGoing:t", label: "Keep going" }]);
    choose("keepGoing:other");
    expect(harness.current()?.keepGoingCount).toBe(0);
    choose("keepGoing:t");
    expect(harness.current()?.keepGoingCount).toBe(1);
    expect(harness.cues).toContain("keepGoing");
    harness.actions.completeTask();
    choose("keepGoing:t");
    expect(harness.doc().tasks[0]).toMatchObject({ status: "completed", keepGoingCount: 1 });
  });

  it("nudges each interval once; a resume at 41 minutes nudges for 40 at once, then at 60", async () => {
    const task = fixtures.paused({ id: "t", title: "Essay", activeWorkMs: 41 * MIN });
    const storage = memoryStorage({ "ondaro:pauseReminderMinutes": "0" });
    const { bridge, cues, harness } = await setup({ storage, doc: docWith([task], "t") });
    harness.actions.resumeWork();
    expect(notices(bridge)).toEqual([
      expect.objectContaining({ title: 'Still on "Essay"?', body: "40 min in \u2014 take a breath, sip water, or tap Keep going.", silent: true }),
    ]);
    expect(cues).toContain("keepGoing");
    harness.actions.keepGoing(); // a new task record re-arms without a second nudge
    await vi.advanceTimersByTimeAsync(18 * MIN);
    expect(notices(bridge)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1 * MIN + 15_000);
    expect(notices(bridge).map((n) => n.body.split(" ")[0])).toEqual(["40", "60"]);
  });

  it("checks every 15 s, resets on a pause and is off at 0", async () => {
    const { bridge, a, harness } = await setup({ doc: docWith([fixtures.active({ id: "t", activeWorkMs: 0, lastResumedAt: T0 })], "t") });
    await vi.advanceTimersByTimeAsync(20 * MIN);
    expect(notices(bridge)).toHaveLength(1);
    harness.actions.pauseWork();
    harness.actions.resumeWork();
    expect(notices(bridge)).toHaveLength(2); // the interval reached is nudged afresh after a pause
    a.setCheckInMinutes(0);
    await vi.advanceTimersByTimeAsync(60 * MIN);
    expect(notices(bridge)).toHaveLength(2);
  });
});
