import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Component tests opt into jsdom with a `// @vitest-environment jsdom` line;
// engine tests run in plain node.
export default defineConfig({
  plugins: [react()],
  test: {
    include: ["engine/**/*.test.ts", "view/**/*.test.{ts,tsx}", "tests/**/*.test.ts"],
    environment: "node",
    globals: true,
    testTimeout: 20000,
  },
});
