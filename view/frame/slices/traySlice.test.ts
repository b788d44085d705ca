// The tray texts while the page runs, through the frame store.

import { docWith, fixtures, makeHarness, T0 } from "../../../engine/store.testkit";
import { createFrameStore } from "../frameStore";
import { fakeBridge, setup, trays } from "../frameStore.testkit";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: tray texts", () => {
  it("sends the first pair once loaded and then only changes", async () => {
    const { bridge, a, harness } = await setup();
    expect(trays(bridge)).toEqual(["Idle"]);
    a.createTask("Read", 3);
    expect(trays(bridge)).toEqual(["Idle", "Starts in 3m · Read"]);
    await vi.advanceTimersByTimeAsync(59_000);
    expect(trays(bridge)).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(trays(bridge).at(-1)).toBe("Starts in 2m · Read");
    a.toggleTimerHidden();
    expect(trays(bridge).at(-1)).toBe("Countdown (hidden) · Read");
    a.selectTab("stats");
    expect(trays(bridge)).toHaveLength(4);
    harness.actions.startEarlyNow();
    expect(trays(bridge).at(-1)).toBe("Active (hidden) · Read");
  });

  it("sends nothing before loading or without updateTray; a failure is ignored", async () => {
    const harness = await makeHarness({ holdLoad: true });
    const bridge = fakeBridge({ updateTray: vi.fn(() => Promise.reject("no tray")) });
    const frame = createFrameStore({ taskStore: harness.store, bridge, storage: null, sound: { isEnabled: () => true, setEnabled: () => {}, playCue: () => {} } });
    frame.start();
    expect(bridge.updateTray).not.toHaveBeenCalled();
    await harness.resolveLoad(docWith([fixtures.countdown({ id: "c", scheduledStartAt: T0 + 30_000 })], "c"));
    expect(bridge.updateTray.mock.calls.map((c) => c[0])).toEqual([{ statusLabel: "Starts in <1m · Write report", tooltip: "Ondaro — <1m until Write report" }]);
  });
});
