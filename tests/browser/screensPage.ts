// Builds a test page (production React, like the app) and serves it on a
// local port for the browsers: the archive and stats page by default.
import { readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { build } from "vite";
import { versionDefine } from "../../projectVersion";

const ROOT = resolve(import.meta.dirname, "../..");
const TYPES: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

export interface ServedPage {
  url: string;
  close(): void;
}

/** Builds tests/browser/{page} into build/{page}-dist and serves it. */
export async function serveScreensPage(page = "screens-page"): Promise<ServedPage> {
  const source = join(ROOT, "tests/browser", page);
  const dist = join(ROOT, "build", `${page}-dist`);
  // Vitest runs with NODE_ENV "test", which would bundle React's development build.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await buildPage(source, dist);
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  return servePage(dist);
}

async function buildPage(source: string, dist: string) {
  await build({
    configFile: false,
    root: source,
    base: "./",
    mode: "production",
    logLevel: "error",
    plugins: [react()],
    define: versionDefine(),
    build: { outDir: dist, emptyOutDir: true, sourcemap: false, rollupOptions: { input: join(source, "index.html") } },
  });
}

async function servePage(dist: string): Promise<ServedPage> {
  const server: Server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    const file = join(dist, path === "/" ? "index.html" : path);
    try {
      if (!file.startsWith(dist) || !statSync(file).isFile()) throw new Error("not found");
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  return { url: `http://127.0.0.1:${(server.address() as AddressInfo).port}/`, close: () => server.close() };
}
