// Update checks and the install, through the frame store.

import { flushMicrotasks, T0 } from "../../../engine/store.testkit";
import { fakeBridge, setup } from "../frameStore.testkit";
import { OWN_VERSION } from "../../version";
import { FAILED_UPDATE_STATE } from "./updatesSlice";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: updates", () => {
  it("cancels the update check when the frame goes away first", async () => {
    const { stop, bridge } = await setup();
    stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(bridge.checkForUpdate).not.toHaveBeenCalled();
  });

  it("a manual check shows its answer, and \"Check failed\" on failure", async () => {
    let fail = false;
    const checkForUpdate = vi.fn(() => (fail ? Promise.reject("offline") : Promise.resolve({ available: false, currentVersion: "0.1.0" })));
    const { a, s } = await setup({ bridge: fakeBridge({ checkForUpdate }) });
    a.checkForUpdate();
    expect(s().isCheckingUpdate).toBe(true);
    await flushMicrotasks();
    expect(s()).toMatchObject({ isCheckingUpdate: false, updateState: { available: false, currentVersion: "0.1.0" } });
    fail = true;
    a.checkForUpdate();
    await flushMicrotasks();
    expect(s()).toMatchObject({ isCheckingUpdate: false, updateState: FAILED_UPDATE_STATE });
    expect(FAILED_UPDATE_STATE).toEqual({ available: false, currentVersion: OWN_VERSION, error: "Check failed" });
  });

  it("install keeps its flag on success and clears it on failure", async () => {
    let fail = false;
    const installUpdate = vi.fn(() => (fail ? Promise.reject("bad signature") : new Promise<null>(() => {})));
    const { a, s } = await setup({ bridge: fakeBridge({ installUpdate }) });
    a.installUpdate();
    await flushMicrotasks();
    expect(s().isInstallingUpdate).toBe(true);
    fail = true;
    a.installUpdate();
    await flushMicrotasks();
    expect(s().isInstallingUpdate).toBe(false);
  });
});
