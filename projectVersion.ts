// The program's version as the build sets it: CMake passes its project
// version in ONDARO_VERSION when it builds the view; a run without CMake
// (tests, the gallery) reads it from the project() line of CMakeLists.txt.

import { readFileSync } from "node:fs";
import { resolve } from "node:path";

export function projectVersion(): string {
  const given = process.env.ONDARO_VERSION;
  if (given) return given;
  const cmake = readFileSync(resolve(import.meta.dirname, "CMakeLists.txt"), "utf8");
  const found = /^project\(\s*ondaro\s+VERSION\s+([0-9A-Za-z.+-]+)/m.exec(cmake);
  if (!found) throw new Error("CMakeLists.txt names no project version");
  return found[1];
}

/** What the configurations define for the view: its own version. */
export const versionDefine = () => ({ __ONDARO_VERSION__: JSON.stringify(projectVersion()) });
