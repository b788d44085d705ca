// The frame store with tasks handed over from the command line and with the
// "Your data" card's exports and imports, over a recording bridge.
import { docWith, fixtures, flushMicrotasks, makeHarness, MIN, T0 } from "../../engine/store.testkit";
import type { OndaroDocument } from "../../engine/document";
import { clockTimeText } from "../../engine/time";
import type { OndaroBridge } from "../bridge/types";
import { createFrameStore } from "./frameStore";
import { CAPTURES_WAITING, captureDelayMinutes, newProjectColor, projectNamed, readCaptureRequest } from "./quickCapture";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

async function setup(doc: OndaroDocument, bridgeOver: Record<string, unknown> = {}, hidden = false) {
  const harness = await makeHarness({ load: doc });
  let waiting: unknown[] = [];
  const notices: { title: string; body: string }[] = [];
  let actionListener: (id: string) => void = () => {};
  const bridge = {
    isDesktopShell: true,
    showNotification: vi.fn((payload: { title: string; body: string }) => {
      notices.push(payload);
      return Promise.resolve(null);
    }),
    onNotificationAction: vi.fn((listener: (id: string) => void) => {
      actionListener = listener;
      return () => {};
    }),
    takeQuickCaptures: vi.fn(() => Promise.resolve(waiting.splice(0))),
    flushSaves: vi.fn(() => Promise.resolve()),
    ...bridgeOver,
  };
  const frame = createFrameStore({
    taskStore: harness.store,
    bridge: bridge as unknown as Partial<OndaroBridge>,
    storage: null,
    sound: { isEnabled: () => true, setEnabled: () => {}, playCue: () => {} },
    visibility: { isVisible: () => !hidden, onChange: () => () => {} },
  });
  const stop = frame.start();
  await flushMicrotasks();
  return {
    harness,
    frame,
    bridge,
    notices,
    s: () => frame.getState(),
    /** The host pushing requests to its inbox and telling the page. */
    hand: async (...requests: unknown[]) => {
      waiting.push(...requests);
      actionListener(CAPTURES_WAITING);
      await flushMicrotasks();
    },
    stop,
  };
}

describe("reading a handed-over request", () => {
  it.each([
    [{ title: "Write", delayMinutes: 20 }, { title: "Write", delayMinutes: 20 }],
    [{ title: " Write ", startAt: T0 + MIN, project: "Work", firstStep: "Open it" }, { title: "Write", startAt: T0 + MIN, project: "Work", firstStep: "Open it" }],
    [{ title: "" }, { title: "" }],
    [{ title: "Write", delayMinutes: 0 }, null],
    [{ title: "Write", delayMinutes: 1.5 }, null],
    [{ title: "Write", delayMinutes: 366 * 24 * 60 + 1 }, null],
    [{ title: "Write", startAt: "soon" }, null],
    [{ title: 3 }, null],
    ["Write", null],
  ])("%o reads as %o", (value, read) => {
    expect(readCaptureRequest(value)).toEqual(read);
  });

  it("turns --at into the delay left, to the millisecond, and a passed time into a start at once", () => {
    expect(captureDelayMinutes({ title: "x", startAt: T0 + 17 * MIN + 20_000 }, T0)).toBeCloseTo(17 + 1 / 3, 9);
    expect(captureDelayMinutes({ title: "x", startAt: T0 - 5000 }, T0)).toBe(1000 / 60_000);
    expect(captureDelayMinutes({ title: "x", delayMinutes: 20 }, T0)).toBe(20);
    expect(captureDelayMinutes({ title: "x" }, T0)).toBeNull();
  });

  it("finds a project by name whatever the letter case, and colours a new one as the compose form would", () => {
    const work = { id: "p1", name: "Work", color: "#7C9A82", createdAt: 1 };
    expect(projectNamed("work", [work])).toBe(work);
    expect(projectNamed("Home", [work])).toBeNull();
    expect(newProjectColor([])).toBe("#7C9A82");
    expect(newProjectColor([work])).toBe("#D4A56A");
  });
});

describe("frame store: tasks from the command line", () => {
  it("with a time, creates the task as the compose flow does and says when it starts", async () => {
    const { harness, notices, hand } = await setup(docWith([]));
    const composed = await makeHarness({ load: docWith([]) });
    await hand({ title: "Write the intro", delayMinutes: 20, firstStep: "Open the doc" });
    composed.actions.createTask("Write the intro", 20, { categoryId: null, firstStep: "Open the doc" });
    const task = harness.current()!;
    const { id: _a, ...fromCapture } = task;
    const { id: _b, ...fromCompose } = composed.current()!;
    expect(fromCapture).toEqual(fromCompose);
    expect(notices).toEqual([{ title: `Starts at ${clockTimeText(T0 + 20 * MIN)}`, body: '"Write the intro"', silent: true }]);
  });

  it("with --at, starts at that instant, under a project found or made", async () => {
    const doc: OndaroDocument = { ...docWith([]), categories: [{ id: "p1", name: "Work", color: "#7C9A82", createdAt: 1 }] };
    const { harness, hand, notices } = await setup(doc);
    await hand({ title: "Call Sam", startAt: T0 + 47 * MIN, project: "work" });
    expect(harness.current()).toMatchObject({ title: "Call Sam", categoryId: "p1", scheduledStartAt: T0 + 47 * MIN, fiveMinWarningSent: false });
    expect(notices[0].body).toBe('"Call Sam" · Work');
    harness.actions.cancelTask();
    await hand({ title: "Plan", delayMinutes: 5, project: "Home" });
    const home = harness.state().categories.find((p) => p.name === "Home")!;
    expect(home.color).toBe("#D4A56A");
    expect(harness.current()).toMatchObject({ categoryId: home.id, fiveMinWarningSent: true });
  });

  it("without a time, opens the compose flow with the title, project and first step filled in", async () => {
    const { harness, s, hand, notices } = await setup(docWith([]));
    await hand({ title: "Tidy the desk", firstStep: "Clear one corner" });
    expect(s().composeDraft).toEqual({ title: "Tidy the desk", categoryId: null, firstStep: "Clear one corner" });
    expect(s().tab).toBe("ondaro");
    expect(harness.current()).toBeNull();
    expect(notices).toEqual([]);
  });

  it.each(["countdown", "active"] as const)("while a task is %s, parks the title as its thought and replaces nothing", async (status) => {
    const { harness, hand, notices } = await setup(docWith([fixtures[status]()], "t1"));
    harness.reset();
    await hand({ title: "Call the bank", delayMinutes: 20 });
    expect(harness.doc().tasks).toHaveLength(1);
    expect(harness.current()).toMatchObject({ id: "t1", status, brainDump: ["Call the bank"] });
    expect(notices).toEqual([{ title: "Parked for later: Call the bank", body: expect.stringContaining('"Write report"'), silent: true }]);
  });

  it("takes the requests that waited before the document loaded, once it has", async () => {
    const harness = await makeHarness({ load: docWith([]), holdLoad: true });
    const takeQuickCaptures = vi.fn(() => Promise.resolve([{ title: "Early", delayMinutes: 15 }]));
    const frame = createFrameStore({
      taskStore: harness.store,
      bridge: { isDesktopShell: true, takeQuickCaptures, showNotification: vi.fn(() => Promise.resolve(null)) },
      storage: null,
      sound: { isEnabled: () => false, setEnabled: () => {}, playCue: () => {} },
    });
    frame.start();
    await flushMicrotasks();
    expect(takeQuickCaptures).not.toHaveBeenCalled();
    await harness.resolveLoad(docWith([]));
    await flushMicrotasks();
    expect(takeQuickCaptures).toHaveBeenCalledTimes(1);
    expect(harness.current()?.title).toBe("Early");
  });

  it("ignores a request that is not one", async () => {
    const { harness, hand, notices } = await setup(docWith([]));
    await hand({ title: "Write", delayMinutes: -3 }, null);
    expect(harness.doc().tasks).toEqual([]);
    expect(notices).toEqual([]);
  });
});

describe("frame store: your data", () => {
  const chosen = (name: string) => ({ file: `token-${name}`, name });

  it("exports after the saves are answered, and says where", async () => {
    const order: string[] = [];
    const { frame, s } = await setup(docWith([]), {
      chooseFile: vi.fn(() => Promise.resolve(chosen("out.csv"))),
      flushSaves: vi.fn(() => (order.push("flush"), Promise.resolve())),
      exportData: vi.fn((file: string, kind: string) => (order.push(`${file} ${kind}`), Promise.resolve({ name: "out.csv" }))),
    });
    await frame.actions.exportData("exportCsv");
    expect(order).toEqual(["flush", "token-out.csv csv"]);
    expect(s()).toMatchObject({ dataJob: null, dataMessage: { tone: "done", text: "Saved your completed tasks as out.csv." } });
  });

  it("a cancelled dialog changes nothing; a failed write says why", async () => {
    const exportData = vi.fn(() => Promise.reject("Could not write the file: Permission denied"));
    const chooseFile = vi.fn().mockResolvedValueOnce(null).mockResolvedValueOnce(chosen("x.json"));
    const { frame, s } = await setup(docWith([]), { chooseFile, exportData });
    await frame.actions.exportData("export");
    expect(exportData).not.toHaveBeenCalled();
    expect(s().dataMessage).toBeNull();
    await frame.actions.exportData("export");
    expect(s().dataMessage).toEqual({ tone: "error", text: "Not exported: Could not write the file: Permission denied" });
  });

  it("offers what an import adds, keeps the saved file aside, then merges and saves", async () => {
    const present = docWith([fixtures.completed({ id: "a" })]);
    const incoming = { ...docWith([fixtures.completed({ id: "a" }), fixtures.completed({ id: "b" })]), categories: [{ id: "p", name: "P", color: "#F2F2F2", createdAt: 1 }] };
    const order: string[] = [];
    const { frame, s, harness } = await setup(present, {
      chooseFile: vi.fn(() => Promise.resolve(chosen("backup.json"))),
      readImportFile: vi.fn(() => Promise.resolve({ document: incoming })),
      setAsideBeforeImport: vi.fn(() => (order.push("aside"), Promise.resolve("/d/ondaro-data.before-import-2025-01-06.json"))),
    });
    harness.bridge.saveData.mockImplementation(() => (order.push("save"), Promise.resolve(null)));
    await frame.actions.chooseImport();
    expect(s().importOffer).toMatchObject({ fileName: "backup.json", summary: "1 task and 1 project are new; 1 is already here.", changes: true });
    expect(order).toEqual([]);
    await frame.actions.confirmImport();
    expect(order).toEqual(["aside", "save"]);
    expect(harness.doc().tasks.map((t) => t.id)).toEqual(["a", "b"]);
    expect(s()).toMatchObject({
      importOffer: null,
      dataMessage: { tone: "done", text: "Imported 1 task and 1 project. Your data from before is kept as ondaro-data.before-import-2025-01-06.json." },
    });
  });

  it("a refused file, a cancelled summary or a failed copy aside change nothing", async () => {
    const incoming = docWith([fixtures.completed({ id: "b" })]);
    const readImportFile = vi.fn()
      .mockResolvedValueOnce({ refused: "This file is not JSON, so it is not an Ondaro data file." })
      .mockResolvedValue({ document: incoming });
    const { frame, s, harness } = await setup(docWith([]), {
      chooseFile: vi.fn(() => Promise.resolve(chosen("notes.txt"))),
      readImportFile,
      setAsideBeforeImport: vi.fn(() => Promise.reject("Could not keep a copy of the current data: No space left on device")),
    });
    harness.reset();
    await frame.actions.chooseImport();
    expect(s().dataMessage).toEqual({ tone: "error", text: "notes.txt was not imported. This file is not JSON, so it is not an Ondaro data file. Nothing changed." });
    await frame.actions.chooseImport();
    frame.actions.cancelImport();
    expect(s().importOffer).toBeNull();
    await frame.actions.chooseImport();
    await frame.actions.confirmImport();
    expect(s().dataMessage?.text).toBe("Not imported: Could not keep a copy of the current data: No space left on device Nothing changed.");
    expect(harness.doc().tasks).toEqual([]);
    expect(harness.savedDocs()).toEqual([]);
  });

  it("keeps the page while an import waits for the user's yes", async () => {
    const { frame } = await setup(
      docWith([]),
      {
        chooseFile: vi.fn(() => Promise.resolve(chosen("b.json"))),
        readImportFile: vi.fn(() => Promise.resolve({ document: docWith([fixtures.completed({ id: "b" })]) })),
      },
      true,
    );
    expect(frame.releaseTimetable()).not.toBeNull();
    await frame.actions.chooseImport();
    expect(frame.releaseTimetable()).toBeNull();
    frame.actions.cancelImport();
    expect(frame.releaseTimetable()).not.toBeNull();
  });
});
