// Bundles the sound module into one browser script (global OndaroSound).

import { build, type Rolldown } from "vite";
import { dirname } from "node:path";

export async function buildSoundBundle(entry: string): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: "silent",
    root: dirname(entry),
    build: {
      write: false,
      minify: false,
      emptyOutDir: false,
      lib: { entry, formats: ["iife"], name: "OndaroSound", fileName: () => "sound.js" },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
  const chunk = outputs.flatMap((o) => o.output).find((item) => item.type === "chunk");
  if (!chunk || chunk.type !== "chunk") throw new Error("sound bundle produced no script");
  return chunk.code;
}
