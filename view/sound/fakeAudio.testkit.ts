// A recording stand-in for the Web Audio context: every node, parameter
// assignment, automation call, connection, start and stop is kept for
// inspection.

import { vi } from "vitest";
import type { SoundContext } from "./audioGraph";

export type Automation = [method: "set" | "linear" | "exp", value: number, time: number];

export class FakeParam {
  calls: Automation[] = [];
  constructor(public value = 0) {}
  setValueAtTime(value: number, time: number) {
    this.calls.push(["set", value, time]);
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.calls.push(["linear", value, time]);
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    this.calls.push(["exp", value, time]);
  }
}

export class FakeNode {
  outputs: FakeNode[] = [];
  constructor(public kind: string, public ctx: FakeAudioContext) {
    ctx.nodes.push(this);
  }
  connect(target: FakeNode) {
    this.outputs.push(target);
    return target;
  }
}

export class FakeGain extends FakeNode {
  gain = new FakeParam(1);
  constructor(ctx: FakeAudioContext) {
    super("gain", ctx);
  }
}

export class FakeOscillator extends FakeNode {
  type = "sine";
  frequency = new FakeParam(440);
  startedAt: number | null = null;
  stoppedAt: number | null = null;
  constructor(ctx: FakeAudioContext) {
    super("oscillator", ctx);
  }
  start(t: number) {
    this.startedAt = t;
  }
  stop(t: number) {
    this.stoppedAt = t;
  }
}

export class FakeFilter extends FakeNode {
  type = "lowpass";
  frequency = new FakeParam(350);
  Q = new FakeParam(1);
  constructor(ctx: FakeAudioContext) {
    super("filter", ctx);
  }
}

export class FakeDelay extends FakeNode {
  delayTime = new FakeParam(0);
  constructor(ctx: FakeAudioContext, public maxDelayTime: number) {
    super("delay", ctx);
  }
}

export class FakeCompressor extends FakeNode {
  threshold = new FakeParam(-24);
  knee = new FakeParam(30);
  ratio = new FakeParam(12);
  attack = new FakeParam(0.003);
  release = new FakeParam(0.25);
  constructor(ctx: FakeAudioContext) {
    super("compressor", ctx);
  }
}

export class FakeAudioContext {
  nodes: FakeNode[] = [];
  currentTime = 0;
  state: "running" | "suspended" | "closed" = "running";
  destination: FakeNode;
  /** Every resume, suspend and node creation in order. */
  log: string[] = [];
  resume = vi.fn(() => {
    this.log.push("resume");
    this.state = "running";
    return Promise.resolve();
  });
  suspend = vi.fn(() => {
    this.log.push("suspend");
    this.state = "suspended";
    return Promise.resolve();
  });
  constructor() {
    this.destination = new FakeNode("destination", this);
  }
  createGain() {
    this.log.push("create");
    return new FakeGain(this);
  }
  createOscillator() {
    this.log.push("create");
    return new FakeOscillator(this);
  }
  createBiquadFilter() {
    this.log.push("create");
    return new FakeFilter(this);
  }
  createDelay(max: number) {
    this.log.push("create");
    return new FakeDelay(this, max);
  }
  createDynamicsCompressor() {
    this.log.push("create");
    return new FakeCompressor(this);
  }
  of<T extends FakeNode>(kind: new (...args: never[]) => T): T[] {
    return this.nodes.filter((n): n is T => n instanceof kind);
  }
  asContext(): SoundContext {
    return this as unknown as SoundContext;
  }
}
