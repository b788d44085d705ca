// The one shared audio graph and the voices scheduled into it.

import type { ChimeVoice, ClickSpec } from "./cueTable";
import { VOICE_DEFAULTS } from "./cueTable";

/** The part of the Web Audio context the cues use. */
export type SoundContext = BaseAudioContext & {
  resume?: () => Promise<void>;
  suspend?: (...args: never[]) => Promise<void>;
};

export interface AudioGraph {
  ctx: SoundContext;
  /** Where direct signal enters. */
  dryBus: GainNode;
  /** Where echo signal enters. */
  wetSend: GainNode;
}

const FLOOR = 0.0001;

export function buildGraph(ctx: SoundContext): AudioGraph {
  const compressor = ctx.createDynamicsCompressor();
  compressor.threshold.value = -16;
  compressor.knee.value = 18;
  compressor.ratio.value = 4;
  compressor.attack.value = 0.004;
  compressor.release.value = 0.18;

  const master = ctx.createGain();
  master.gain.value = 0.95;
  compressor.connect(master);
  master.connect(ctx.destination);

  const dryBus = ctx.createGain();
  dryBus.gain.value = 1;
  dryBus.connect(compressor);

  // Each echo follows 0.21 s after the previous one, 0.28 times as loud and filtered again.
  const wetSend = ctx.createGain();
  wetSend.gain.value = 0.26;
  const delay = ctx.createDelay(1);
  delay.delayTime.value = 0.21;
  const echoFilter = ctx.createBiquadFilter();
  echoFilter.type = "lowpass";
  echoFilter.frequency.value = 1450;
  echoFilter.Q.value = 1;
  const feedback = ctx.createGain();
  feedback.gain.value = 0.28;
  wetSend.connect(delay);
  delay.connect(echoFilter);
  echoFilter.connect(compressor);
  echoFilter.connect(feedback);
  feedback.connect(delay);

  return { ctx, dryBus, wetSend };
}

/** Level 0.0001 at start, linear rise to the peak, exponential fall back to 0.0001. */
function envelope(param: AudioParam, start: number, peak: number, peakAt: number, endAt: number): void {
  param.setValueAtTime(FLOOR, start);
  param.linearRampToValueAtTime(peak, peakAt);
  param.exponentialRampToValueAtTime(FLOOR, endAt);
}

export function scheduleChimeVoice(graph: AudioGraph, voice: ChimeVoice, cueStart: number): void {
  const { ctx } = graph;
  const attack = voice.attack ?? VOICE_DEFAULTS.attack;
  const warmth = voice.warmth ?? VOICE_DEFAULTS.warmth;
  const reverb = voice.reverb ?? VOICE_DEFAULTS.reverb;
  const t0 = cueStart + (voice.startOffset ?? VOICE_DEFAULTS.startOffset);
  const t1 = t0 + voice.duration;

  const filter = ctx.createBiquadFilter();
  filter.type = "lowpass";
  filter.Q.value = 1;
  filter.frequency.setValueAtTime(2400 + 2200 * warmth, t0);
  filter.frequency.exponentialRampToValueAtTime(900, t1);

  const out = ctx.createGain();
  out.gain.value = 1;
  filter.connect(out);
  out.connect(graph.dryBus);
  if (reverb > 0) {
    const send = ctx.createGain();
    send.gain.value = reverb;
    out.connect(send);
    send.connect(graph.wetSend);
  }

  const partials: [OscillatorType, number, number, number, number][] = [
    ["sine", voice.freq, voice.gain, t0 + attack, t1],
    ["triangle", 2 * voice.freq, voice.gain * 0.24 * warmth, t0 + 0.8 * attack, t0 + 0.52 * voice.duration],
    ["sine", 3 * voice.freq, voice.gain * 0.09 * warmth, t0 + 0.6 * attack, t0 + 0.28 * voice.duration],
  ];
  for (const [wave, freq, peak, peakAt, endAt] of partials) {
    const osc = ctx.createOscillator();
    osc.type = wave;
    osc.frequency.value = freq;
    const level = ctx.createGain();
    envelope(level.gain, t0, peak, peakAt, endAt);
    osc.connect(level);
    level.connect(filter);
    osc.start(t0);
    osc.stop(t1 + 0.03);
  }
}

export function scheduleClick(graph: AudioGraph, click: ClickSpec, t: number): void {
  const { ctx } = graph;
  const osc = ctx.createOscillator();
  osc.type = click.wave;
  osc.frequency.setValueAtTime(click.fromHz, t);
  osc.frequency.exponentialRampToValueAtTime(click.toHz, t + click.glideEnd);

  const band = ctx.createBiquadFilter();
  band.type = "bandpass";
  band.frequency.value = click.bandHz;
  band.Q.value = click.q;

  const level = ctx.createGain();
  envelope(level.gain, t, click.peak, t + click.peakAt, t + click.endAt);

  osc.connect(band);
  band.connect(level);
  level.connect(graph.dryBus); // clicks get no echo
  osc.start(t);
  osc.stop(t + click.stopAt);
}
