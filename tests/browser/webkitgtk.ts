// WebKitGTK, the engine the app ships with, driven through WebKitWebDriver:
// MiniBrowser on a private X display, with the desktop settings a test asks
// for (GTK's settings.ini: its theme, whether animations run).
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { decodePng, type Pixels } from "./png";
import { waitFor, WAIT_MS } from "./waitFor";

export const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
export const hasWebKitGtk = ["/usr/bin/WebKitWebDriver", "/usr/bin/Xvfb", MINIBROWSER].every((p) => existsSync(p));

export interface WebKitOptions {
  /** Lines of GTK's settings.ini, e.g. "gtk-enable-animations=false". */
  gtkSettings?: string[];
  /** The size of the page's viewport. */
  viewport?: { width: number; height: number };
}

export interface WebKitSession {
  open(url: string): Promise<void>;
  /** Runs `fn` in the page with `args` and returns what it returns (a promise is awaited). */
  run<T, A extends unknown[] = []>(fn: (...args: A) => T, ...args: A): Promise<Awaited<T>>;
  /** Clicks the first element matching `selector` as a user would (through the driver, not a script). */
  click(selector: string): Promise<void>;
  screenshot(): Promise<Buffer>;
  pixels(): Promise<Pixels>;
  close(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((ok) => {
    const probe = createServer().listen(0, "127.0.0.1", () => {
      const port = (probe.address() as AddressInfo).port;
      probe.close(() => ok(port));
    });
  });
}

export async function startWebKit(options: WebKitOptions = {}): Promise<WebKitSession> {
  const home = mkdtempSync(join(tmpdir(), "ondaro-webkit-"));
  const config = join(home, "config");
  mkdirSync(join(config, "gtk-3.0"), { recursive: true });
  writeFileSync(join(config, "gtk-3.0", "settings.ini"), ["[Settings]", ...(options.gtkSettings ?? [])].join("\n") + "\n");

  let xvfb: ChildProcess | undefined;
  let driver: ChildProcess | undefined;
  let wd = "";

  async function call(method: string, path: string, body?: unknown): Promise<any> {
    const res = await fetch(`${wd}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await res.json()) as { value: any };
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  const session: WebKitSession = {
    async open(url) {
      await call("POST", "/url", { url });
    },
    run(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve((${fn.toString()}).apply(null, Array.from(arguments).slice(0, -1)))
          .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
      return call("POST", "/execute/async", { script, args }).then((answer: { value?: any; error?: string }) => {
        if (answer.error !== undefined) throw new Error(answer.error);
        return answer.value;
      });
    },
    async click(selector) {
      const element = await call("POST", "/element", { using: "css selector", value: selector });
      await call("POST", `/element/${Object.values(element)[0]}/click`, {});
    },
    async screenshot() {
      return Buffer.from(await call("GET", "/screenshot"), "base64");
    },
    async pixels() {
      return decodePng(await session.screenshot());
    },
    async close() {
      if (wd.includes("/session/")) await call("DELETE", "").catch(() => undefined);
      driver?.kill();
      xvfb?.kill();
      rmSync(home, { recursive: true, force: true });
    },
  };

  try {
    // Xvfb picks a free display and writes its number to fd 3.
    xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    const display = await new Promise<string>((ok, fail) => {
      xvfb!.stdio[3]!.once("data", (d) => ok(String(d).trim()));
      xvfb!.once("exit", (code) => fail(new Error(`Xvfb exited (${code}) before naming its display`)));
    });
    const port = await freePort();
    // The settings come from settings.ini alone, not from a theme forced on the whole machine.
    const { GTK_THEME: _forced, ...env } = process.env;
    driver = spawn("WebKitWebDriver", [`--port=${port}`], { env: { ...env, DISPLAY: `:${display}`, XDG_CONFIG_HOME: config }, stdio: "ignore" });
    const root = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver to answer", async () => (await fetch(`${root}/status`)).ok);
    wd = root;
    const created = await call("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
          // Scripts that wait for the page (settling, a cross-fade) get the same deadline as every other wait.
          timeouts: { script: WAIT_MS },
        },
      },
    });
    wd = `${root}/session/${created.sessionId}`;
    if (options.viewport) {
      const { width, height } = options.viewport;
      await call("POST", "/window/rect", { width, height });
      // The window holds more than the page (its frame); grow it by the difference.
      const inner = await session.run(() => [window.innerWidth, window.innerHeight]);
      await call("POST", "/window/rect", { width: width + (width - inner[0]), height: height + (height - inner[1]) });
      await waitFor(
        `a ${width} × ${height} viewport`,
        () => session.run(() => [window.innerWidth, window.innerHeight]),
        ([w, h]) => w === width && h === height,
      );
    }
    return session;
  } catch (error) {
    await session.close();
    throw error;
  }
}
