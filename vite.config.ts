import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { versionDefine } from "./projectVersion";
import { resolve } from "node:path";

// The host embeds whatever lands in outDir; it passes its own build folder
// through ONDARO_VIEW_OUT so the source tree stays clean.
export default defineConfig({
  root: resolve(import.meta.dirname, "view"),
  base: "./",
  plugins: [react()],
  define: versionDefine(),
  build: {
    outDir: process.env.ONDARO_VIEW_OUT ?? resolve(import.meta.dirname, "build/view-dist"),
    emptyOutDir: true,
    // One script and one style sheet keep the embedded table small.
    assetsInlineLimit: 0,
    sourcemap: false,
  },
});
