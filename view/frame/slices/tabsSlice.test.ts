// The tabs, the keys and the screens' callbacks, through the frame store.

import { docWith, fixtures, MIN, T0 } from "../../../engine/store.testkit";
import { answeringBridge, setup } from "../frameStore.testkit";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: tabs, keys and the screens' callbacks", () => {
  it("replay and thought-as-task prefill compose and go home", async () => {
    const done = fixtures.completed({ id: "c1", title: "Tea", categoryId: "p1", firstStep: "Kettle" });
    const { a, s, cues, harness } = await setup({ doc: docWith([done]) });
    a.selectTab("archive");
    a.replayTask(done);
    expect(s()).toMatchObject({ tab: "ondaro", composeDraft: { title: "Tea", categoryId: "p1", firstStep: "Kettle" } });
    a.clearDraft();
    expect(s().composeDraft).toBeNull();
    a.replayTask({ ...done, categoryId: undefined as unknown as null, firstStep: undefined });
    expect(s().composeDraft).toEqual({ title: "Tea", categoryId: null, firstStep: undefined });

    a.createTask("Bake", 10);
    harness.actions.startEarlyNow();
    harness.actions.completeTask();
    expect(harness.store.getState().lastCompletedTask).not.toBeNull();
    cues.length = 0;
    a.selectTab("stats");
    a.startThoughtAsTask("Call mum");
    expect(harness.store.getState().lastCompletedTask).toBeNull();
    expect(s()).toMatchObject({ tab: "ondaro", composeDraft: { title: "Call mum" } });
    expect(cues).toEqual(["tap"]);
  });

  it("keys act on the store and the frame", async () => {
    const { a, s, harness } = await setup({ doc: docWith([fixtures.prompt({ id: "p" })], "p") });
    const press = (key: string) => a.handleKey({ key, ctrlKey: false, altKey: false, metaKey: false, target: null });
    expect(press("p")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("countdown");
    vi.setSystemTime(T0 + 21 * MIN);
    await vi.advanceTimersByTimeAsync(1000);
    expect(harness.store.getState().activeTask?.status).toBe("prompt");
    expect(press("Enter")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("active");
    expect(press(" ")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("paused");
    expect(press(" ")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("active");
    expect(press("n")).toBe(true);
    expect(press("N")).toBe(true);
    expect(s().brainDumpOpenSignal).toBe(2);
    expect(press("x")).toBe(false);
    a.selectTab("stats");
    expect(press(" ")).toBe(false);
    expect(press("Escape")).toBe(true);
    expect(s().tab).toBe("ondaro");
  });

  it("a click on any of its notifications shows the home tab; stopping the frame stops listening", async () => {
    const { bridge, choose, count } = answeringBridge();
    const { a, s, stop } = await setup({ bridge, doc: docWith([fixtures.prompt({ id: "t" })], "t") });
    a.selectTab("settings");
    choose("startNow:elsewhere");
    expect(s().tab).toBe("settings");
    choose("default");
    expect(s().tab).toBe("ondaro");
    stop();
    expect(count()).toBe(0);
  });
});
