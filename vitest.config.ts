import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { versionDefine } from "./projectVersion";

// Component tests opt into jsdom with a `// @vitest-environment jsdom` line;
// engine tests run in plain node.
export default defineConfig({
  plugins: [react()],
  define: versionDefine(),
  test: {
    environment: "node",
    globals: true,
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: ["engine/**/*.test.ts", "view/**/*.test.{ts,tsx}"],
          benchmark: { include: ["engine/**/*.bench.ts", "view/**/*.bench.{ts,tsx}"] },
          testTimeout: 20_000,
        },
      },
      {
        // Browser tests build pages and start browsers and X servers, which on
        // a busy machine can take minutes, and each of their waits for a state
        // may last a minute before it fails.
        extends: true,
        test: {
          name: "browser",
          include: ["tests/**/*.test.ts"],
          benchmark: { include: ["tests/**/*.bench.ts"] },
          testTimeout: 180_000,
          hookTimeout: 300_000,
        },
      },
    ],
  },
});
