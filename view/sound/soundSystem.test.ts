import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CUE_NAMES } from "../../engine/cues";
import { createSoundSystem } from "./soundSystem";
import { buildGraph, scheduleChimeVoice } from "./audioGraph";
import type { ChimeVoice } from "./cueTable";
import { FakeAudioContext, FakeCompressor, FakeDelay, FakeFilter, FakeGain, FakeOscillator, type Automation } from "./fakeAudio.testkit";
import type { KeyValueStorage } from "./soundFlag";

// [freq, startOffset, duration, gain, warmth, reverb, attack]
type Row = [number, number, number, number, number, number, number];
const A = 0.009;
const CHIMES: Record<string, Row[]> = {
  taskCreated: [[587.33, 0, 0.28, 0.12, 0.55, 0.3, A], [880, 0.07, 0.42, 0.11, 0.6, 0.45, A]],
  warning5m: [[369.99, 0, 0.85, 0.14, 0.65, 0.55, A], [554.37, 0.13, 0.95, 0.14, 0.7, 0.6, A], [440, 0.32, 1.15, 0.13, 0.55, 0.65, A]],
  promptReady: [
    [293.66, 0, 1.2, 0.11, 0.4, 0.5, A],
    [587.33, 0, 0.7, 0.15, 0.75, 0.55, A],
    [739.99, 0.12, 0.8, 0.15, 0.75, 0.6, A],
    [880, 0.24, 1.05, 0.16, 0.8, 0.65, A],
    [1174.66, 0.38, 1.25, 0.12, 0.7, 0.7, A],
  ],
  startWork: [[293.66, 0, 0.75, 0.13, 0.5, 0.45, 0.018], [440, 0.035, 0.75, 0.12, 0.55, 0.5, 0.018], [659.25, 0.07, 0.85, 0.11, 0.6, 0.55, 0.02]],
  postpone: [[440, 0, 0.34, 0.11, 0.4, 0.4, A], [329.63, 0.12, 0.52, 0.1, 0.35, 0.45, A]],
  pause: [[659.25, 0, 0.14, 0.09, 0.4, 0.15, A], [493.88, 0.06, 0.22, 0.085, 0.35, 0.2, A]],
  resume: [[493.88, 0, 0.14, 0.09, 0.4, 0.15, A], [659.25, 0.06, 0.24, 0.095, 0.45, 0.25, A]],
  keepGoing: [[880, 0, 0.24, 0.11, 0.65, 0.4, A], [1108.73, 0.075, 0.38, 0.105, 0.7, 0.5, A]],
  complete: [
    [293.66, 0, 1.35, 0.11, 0.45, 0.6, 0.02],
    [587.33, 0.02, 0.85, 0.12, 0.65, 0.55, A],
    [739.99, 0.1, 0.95, 0.12, 0.65, 0.6, A],
    [880, 0.18, 1.05, 0.12, 0.7, 0.65, A],
    [1108.73, 0.26, 1.2, 0.1, 0.65, 0.7, A],
    [1318.51, 0.35, 1.45, 0.09, 0.6, 0.75, A],
  ],
};

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const storage = {
    getItem: vi.fn((k: string) => data.get(k) ?? null),
    setItem: vi.fn((k: string, v: string) => void data.set(k, v)),
  };
  return { storage, data };
}

function setup(initial: Record<string, string> = {}) {
  const contexts: FakeAudioContext[] = [];
  const { storage, data } = memoryStorage(initial);
  const sound = createSoundSystem({
    storage,
    createContext: () => {
      const ctx = new FakeAudioContext();
      contexts.push(ctx);
      return ctx.asContext();
    },
  });
  return { sound, contexts, storage, data, ctx: () => contexts[0] };
}

function graphOf(ctx: FakeAudioContext) {
  const compressor = ctx.of(FakeCompressor)[0];
  const delay = ctx.of(FakeDelay)[0];
  const gains = ctx.of(FakeGain);
  const dryBus = gains.find((g) => g.outputs[0] === compressor)!;
  const wetSend = gains.find((g) => g.outputs[0] === delay && g.gain.value === 0.26)!;
  return { compressor, delay, dryBus, wetSend };
}

function expectCalls(actual: Automation[], expected: Automation[]) {
  expect(actual.map((c) => c[0])).toEqual(expected.map((c) => c[0]));
  actual.forEach((call, i) => {
    expect(call[1]).toBeCloseTo(expected[i][1], 9);
    expect(call[2]).toBeCloseTo(expected[i][2], 9);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the shared graph", () => {
  it("is built once, on the first cue, with the compressor, buses and echo loop", () => {
    const { sound, contexts, ctx } = setup();
    expect(contexts).toHaveLength(0);
    sound.playCue("tap");
    sound.playCue("complete");
    sound.playCue("warning5m");
    expect(contexts).toHaveLength(1);

    const c = ctx();
    expect(c.of(FakeCompressor)).toHaveLength(1);
    expect(c.of(FakeDelay)).toHaveLength(1);
    const { compressor, delay, dryBus, wetSend } = graphOf(c);
    expect([compressor.threshold.value, compressor.knee.value, compressor.ratio.value, compressor.attack.value, compressor.release.value]).toEqual([-16, 18, 4, 0.004, 0.18]);
    const master = compressor.outputs[0] as FakeGain;
    expect(compressor.outputs).toEqual([master]);
    expect(master.gain.value).toBe(0.95);
    expect(master.outputs).toEqual([c.destination]);
    expect(dryBus.gain.value).toBe(1);
    expect(wetSend.outputs).toEqual([delay]);
    expect(delay.maxDelayTime).toBe(1);
    expect(delay.delayTime.value).toBe(0.21);
    const echoFilter = delay.outputs[0] as FakeFilter;
    expect(delay.outputs).toEqual([echoFilter]);
    expect([echoFilter.type, echoFilter.frequency.value, echoFilter.Q.value]).toEqual(["lowpass", 1450, 1]);
    const feedback = echoFilter.outputs.find((n) => n !== compressor) as FakeGain;
    expect(echoFilter.outputs).toEqual(expect.arrayContaining([compressor, feedback]));
    expect(echoFilter.outputs).toHaveLength(2);
    expect(feedback.gain.value).toBe(0.28);
    expect(feedback.outputs).toEqual([delay]);
  });

  it("is not created while sound is off, however many cues are asked for", () => {
    const { sound, contexts } = setup({ "ondaro:soundEnabled": "false" });
    for (const name of CUE_NAMES) sound.playCue(name);
    for (let i = 0; i < 20; i++) sound.playCue("tap");
    expect(contexts).toHaveLength(0);
  });

  it("is not created for a cue name it does not know", () => {
    const { sound, contexts } = setup();
    sound.playCue("fanfare");
    sound.playCue("toString");
    expect(contexts).toHaveLength(0);
  });

  it.each([
    { name: "no audio engine", make: () => null },
    {
      name: "a context that cannot be made",
      make: () => {
        throw new Error("no audio");
      },
    },
  ])("plays nothing and throws nothing with $name", ({ make }) => {
    const sound = createSoundSystem({ storage: null, createContext: make });
    expect(() => sound.playCue("complete")).not.toThrow();
  });
});

describe("chime cues", () => {
  it.each(Object.entries(CHIMES))("%s schedules its voices as the table gives them", (name, rows) => {
    const { sound, ctx } = setup();
    sound.playCue("tap"); // build the graph first
    const c = ctx();
    const { dryBus, wetSend } = graphOf(c);
    const skip = c.of(FakeOscillator).length;
    c.currentTime = 12.5;
    sound.playCue(name);

    const oscs = c.of(FakeOscillator).slice(skip);
    expect(oscs).toHaveLength(rows.length * 3);
    rows.forEach(([freq, offset, duration, gain, warmth, reverb, attack], i) => {
      const [fund, second, third] = oscs.slice(i * 3, i * 3 + 3);
      const t0 = 12.5 + offset;
      const t1 = t0 + duration;
      expect([fund.type, second.type, third.type]).toEqual(["sine", "triangle", "sine"]);
      expect([fund.frequency.value, second.frequency.value, third.frequency.value]).toEqual([freq, 2 * freq, 3 * freq]);
      for (const osc of [fund, second, third]) {
        expect(osc.startedAt).toBeCloseTo(t0, 9);
        expect(osc.stoppedAt).toBeCloseTo(t1 + 0.03, 9);
      }
      const levels = [fund, second, third].map((o) => o.outputs[0] as FakeGain);
      expectCalls(levels[0].gain.calls, [["set", 0.0001, t0], ["linear", gain, t0 + attack], ["exp", 0.0001, t1]]);
      expectCalls(levels[1].gain.calls, [["set", 0.0001, t0], ["linear", gain * 0.24 * warmth, t0 + 0.8 * attack], ["exp", 0.0001, t0 + 0.52 * duration]]);
      expectCalls(levels[2].gain.calls, [["set", 0.0001, t0], ["linear", gain * 0.09 * warmth, t0 + 0.6 * attack], ["exp", 0.0001, t0 + 0.28 * duration]]);

      const filter = levels[0].outputs[0] as FakeFilter;
      expect(levels.map((l) => l.outputs)).toEqual([[filter], [filter], [filter]]);
      expect([filter.type, filter.Q.value]).toEqual(["lowpass", 1]);
      expectCalls(filter.frequency.calls, [["set", 2400 + 2200 * warmth, t0], ["exp", 900, t1]]);
      const out = filter.outputs[0] as FakeGain;
      expect(out.gain.value).toBe(1);
      expect(out.outputs[0]).toBe(dryBus);
      const send = out.outputs[1] as FakeGain;
      expect(send.gain.value).toBe(reverb);
      expect(send.outputs).toEqual([wetSend]);
    });
  });

  it("lets two cues played at the same moment both sound", () => {
    const { sound, ctx } = setup();
    sound.playCue("pause");
    sound.playCue("resume");
    expect(ctx().of(FakeOscillator).map((o) => o.frequency.value).filter((_, i) => i % 3 === 0)).toEqual([659.25, 493.88, 493.88, 659.25]);
  });
});

describe("a chime voice without its optional parameters", () => {
  it.each<{ name: string; voice: ChimeVoice; sends: number[] }>([
    { name: "takes the defaults", voice: { freq: 500, duration: 1, gain: 0.1 }, sends: [0.35] },
    { name: "sends nothing to the echo with reverb 0", voice: { freq: 500, duration: 1, gain: 0.1, reverb: 0 }, sends: [] },
  ])("$name", ({ voice, sends }) => {
    const c = new FakeAudioContext();
    const graph = buildGraph(c.asContext());
    scheduleChimeVoice(graph, voice, 2);

    const [fund, second] = c.of(FakeOscillator);
    expect(fund.startedAt).toBe(2); // no start offset
    const [fundLevel, secondLevel] = [fund, second].map((o) => o.outputs[0] as FakeGain);
    expectCalls(fundLevel.gain.calls, [["set", 0.0001, 2], ["linear", 0.1, 2.009], ["exp", 0.0001, 3]]);
    expectCalls(secondLevel.gain.calls, [["set", 0.0001, 2], ["linear", 0.1 * 0.24 * 0.45, 2 + 0.8 * 0.009], ["exp", 0.0001, 2.52]]);
    const filter = fundLevel.outputs[0] as FakeFilter;
    expectCalls(filter.frequency.calls, [["set", 2400 + 2200 * 0.45, 2], ["exp", 900, 3]]);
    const out = filter.outputs[0] as FakeGain;
    expect(out.outputs[0]).toBe(graph.dryBus);
    const sendGains = out.outputs.slice(1) as FakeGain[];
    expect(sendGains.map((g) => g.gain.value)).toEqual(sends);
    for (const g of sendGains) expect(g.outputs).toEqual([graph.wetSend]);
  });
});

describe("click cues", () => {
  it.each([
    { name: "tap", wave: "triangle", from: 760, to: 190, glide: 0.028, band: 980, q: 1.4, peak: 0.09, peakAt: 0.002, end: 0.032, stop: 0.04 },
    { name: "wheelTick", wave: "sine", from: 1180, to: 420, glide: 0.012, band: 1100, q: 1.8, peak: 0.045, peakAt: 0.0015, end: 0.015, stop: 0.02 },
  ])("$name is a dry band-passed glide", ({ name, wave, from, to, glide, band, q, peak, peakAt, end, stop }) => {
    const { sound, ctx } = setup();
    sound.playCue("keepGoing");
    const c = ctx();
    c.currentTime = 3;
    const skip = c.of(FakeOscillator).length;
    sound.playCue(name);

    const [osc, ...rest] = c.of(FakeOscillator).slice(skip);
    expect(rest).toHaveLength(0);
    expect(osc.type).toBe(wave);
    expectCalls(osc.frequency.calls, [["set", from, 3], ["exp", to, 3 + glide]]);
    const filter = osc.outputs[0] as FakeFilter;
    expect([filter.type, filter.frequency.value, filter.Q.value]).toEqual(["bandpass", band, q]);
    const level = filter.outputs[0] as FakeGain;
    expectCalls(level.gain.calls, [["set", 0.0001, 3], ["linear", peak, 3 + peakAt], ["exp", 0.0001, 3 + end]]);
    expect(level.outputs).toEqual([graphOf(c).dryBus]);
    expect(osc.startedAt).toBe(3);
    expect(osc.stoppedAt).toBeCloseTo(3 + stop, 9);
  });
});

describe("idle suspension", () => {
  it("suspends 4 s after the last cue and resumes before the next cue is scheduled", () => {
    const { sound, ctx } = setup();
    sound.playCue("tap");
    const c = ctx();
    vi.advanceTimersByTime(3_000);
    sound.playCue("tap"); // restarts the idle timer
    vi.advanceTimersByTime(3_999);
    expect(c.suspend).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(c.suspend).toHaveBeenCalledTimes(1);
    expect(c.state).toBe("suspended");

    vi.advanceTimersByTime(1_000);
    c.log.length = 0;
    sound.playCue("warning5m");
    expect(c.resume).toHaveBeenCalledTimes(1);
    expect(c.log[0]).toBe("resume");
    expect(c.log.slice(1).every((entry) => entry === "create")).toBe(true);
    vi.advanceTimersByTime(4_000);
    expect(c.suspend).toHaveBeenCalledTimes(2);
  });

  it("ignores a failed resume or suspend and tries again with the next cue", async () => {
    const { sound, ctx } = setup();
    sound.playCue("tap");
    const c = ctx();
    c.suspend.mockImplementationOnce(() => Promise.reject(new Error("busy")));
    vi.advanceTimersByTime(4_000);
    c.state = "suspended";
    c.resume.mockImplementationOnce(() => {
      throw new Error("busy");
    });
    expect(() => sound.playCue("tap")).not.toThrow();
    sound.playCue("tap");
    expect(c.resume).toHaveBeenCalledTimes(2);
    await Promise.resolve();
  });

  it("leaves a context that is not running alone", () => {
    const { sound, ctx } = setup();
    sound.playCue("tap");
    ctx().state = "closed";
    vi.advanceTimersByTime(10_000);
    expect(ctx().suspend).not.toHaveBeenCalled();
  });
});

describe("the sound flag", () => {
  it.each([
    { stored: undefined, on: true },
    { stored: "true", on: true },
    { stored: "false", on: false },
    { stored: "TRUE", on: false },
    { stored: "1", on: false },
    { stored: "", on: false },
  ])("reads $stored as on = $on", ({ stored, on }) => {
    const { sound } = setup(stored === undefined ? {} : { "ondaro:soundEnabled": stored });
    expect(sound.isSoundEnabled()).toBe(on);
  });

  it("is on when storage cannot be read, and is read only once", () => {
    const throwing: KeyValueStorage = {
      getItem: vi.fn(() => {
        throw new Error("denied");
      }),
      setItem: vi.fn(),
    };
    const sound = createSoundSystem({ storage: throwing, createContext: () => null });
    expect(sound.isSoundEnabled()).toBe(true);
    sound.isSoundEnabled();
    sound.playCue("tap");
    expect(throwing.getItem).toHaveBeenCalledTimes(1);
    expect(createSoundSystem({ storage: null, createContext: () => null }).isSoundEnabled()).toBe(true);
  });

  it("stores every change as its text; a failed write still changes the flag", () => {
    const { sound, data, storage } = setup();
    sound.setSoundEnabled(false);
    expect(data.get("ondaro:soundEnabled")).toBe("false");
    sound.setSoundEnabled(true);
    expect(data.get("ondaro:soundEnabled")).toBe("true");
    storage.setItem.mockImplementation(() => {
      throw new Error("quota");
    });
    sound.setSoundEnabled(false);
    expect(sound.isSoundEnabled()).toBe(false);
    expect(data.get("ondaro:soundEnabled")).toBe("true");
  });

  it("toggling on plays tap at once, which creates the graph; toggling off is silent", () => {
    const { sound, contexts, data } = setup({ "ondaro:soundEnabled": "false" });
    sound.playCue("complete");
    expect(contexts).toHaveLength(0);
    expect(sound.toggleSound()).toBe(true);
    expect(data.get("ondaro:soundEnabled")).toBe("true");
    expect(contexts).toHaveLength(1);
    const oscs = contexts[0].of(FakeOscillator);
    expect(oscs.map((o) => o.type)).toEqual(["triangle"]);

    expect(sound.toggleSound()).toBe(false);
    sound.playCue("complete");
    expect(contexts[0].of(FakeOscillator)).toHaveLength(1);
  });
});

