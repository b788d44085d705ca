// Renders the `complete` cue through the real audio engine of Chromium in an
// OfflineAudioContext and checks what comes out.

import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { hasChromium, launchChromium, type ChromiumSession } from "./chromium";
import { buildSoundBundle } from "./sound-bundle";


interface Rendered {
  sampleRate: number;
  windowMs: number;
  rms: number[];
  peak: number;
}

describe.skipIf(!hasChromium)("the complete cue in Chromium", () => {
  let browser: ChromiumSession;
  let page: Page;
  let rendered: Rendered;

  beforeAll(async () => {
    const code = await buildSoundBundle(resolve(__dirname, "../../view/sound/index.ts"));
    browser = await launchChromium("sound");
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.setContent("<!doctype html><html><head><title>sound</title></head><body></body></html>");
    await page.addScriptTag({ content: code });
    rendered = await page.evaluate(async () => {
      const sampleRate = 44_100;
      const seconds = 4;
      const ctx = new OfflineAudioContext(2, sampleRate * seconds, sampleRate);
      const api = (window as unknown as { OndaroSound: typeof import("../../view/sound/index") }).OndaroSound;
      const sound = api.createSoundSystem({ storage: null, createContext: () => ctx });
      sound.playCue("complete");
      const buffer = await ctx.startRendering();
      const windowMs = 50;
      const size = (sampleRate * windowMs) / 1000;
      const rms: number[] = [];
      let peak = 0;
      for (let start = 0; start + size <= buffer.length; start += size) {
        let sum = 0;
        for (let c = 0; c < buffer.numberOfChannels; c++) {
          const data = buffer.getChannelData(c);
          for (let i = start; i < start + size; i++) {
            sum += data[i] * data[i];
            peak = Math.max(peak, Math.abs(data[i]));
          }
        }
        rms.push(Math.sqrt(sum / (size * buffer.numberOfChannels)));
      }
      return { sampleRate, windowMs, rms, peak };
    });
  });

  afterAll(async () => {
    await browser?.close();
  });

  const at = (seconds: number) => Math.round((seconds * 1000) / rendered.windowMs);
  const energy = (from: number, to: number) => rendered.rms.slice(at(from), at(to)).reduce((sum, r) => sum + r * r, 0);

  it("is not silent", () => {
    expect(rendered.peak).toBeGreaterThan(0.02);
    expect(Math.max(...rendered.rms.slice(0, at(0.5)))).toBeGreaterThan(0.005);
  });

  it("still rings a second in, as its long voices fade", () => {
    const loudest = Math.max(...rendered.rms);
    expect(rendered.rms[at(1.0)]).toBeGreaterThan(loudest * 0.01);
  });

  it("has its energy within the cue's 1.83 s plus a short echo tail", () => {
    const total = energy(0, 4);
    expect(energy(0, 1.9) / total).toBeGreaterThan(0.99);
    // Echoes fall to 0.28 of the one before every 0.21 s: nearly nothing is left after 2.5 s.
    const loudest = Math.max(...rendered.rms);
    expect(Math.max(...rendered.rms.slice(at(2.5)))).toBeLessThan(loudest * 1e-3);
  });
});
