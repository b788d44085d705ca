// Builds the archive and stats test page (production React, like the app) and
// serves it on a local port for Chromium.
import { readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { build } from "vite";

const ROOT = resolve(import.meta.dirname, "../..");
const PAGE = join(ROOT, "tests/browser/screens-page");
const DIST = join(ROOT, "build/screens-page-dist");
const TYPES: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

export interface ServedPage {
  url: string;
  close(): void;
}

export async function serveScreensPage(): Promise<ServedPage> {
  // Vitest runs with NODE_ENV "test", which would bundle React's development build.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await buildPage();
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  return servePage();
}

async function buildPage() {
  await build({
    configFile: false,
    root: PAGE,
    base: "./",
    mode: "production",
    logLevel: "error",
    plugins: [react()],
    build: { outDir: DIST, emptyOutDir: true, sourcemap: false, rollupOptions: { input: join(PAGE, "index.html") } },
  });
}

async function servePage(): Promise<ServedPage> {
  const server: Server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    const file = join(DIST, path === "/" ? "index.html" : path);
    try {
      if (!file.startsWith(DIST) || !statSync(file).isFile()) throw new Error("not found");
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  return { url: `http://127.0.0.1:${(server.address() as AddressInfo).port}/`, close: () => server.close() };
}
