import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { OWN_VERSION } from "./version";
import { FAILED_UPDATE_STATE } from "./frame/slices/updatesSlice";
import { updateCardView } from "./screens/settings/updateCard";

describe("the view's own version", () => {
  it("is the project version the host is built with", () => {
    const cmake = readFileSync(resolve(import.meta.dirname, "../CMakeLists.txt"), "utf8");
    const project = /^project\(ondaro VERSION (\S+)/m.exec(cmake)?.[1];
    expect(project).toMatch(/^\d+\.\d+\.\d+/);
    expect(OWN_VERSION).toBe(project);
  });

  it("is what a failed check and the updates card show before any answer", () => {
    expect(FAILED_UPDATE_STATE.currentVersion).toBe(OWN_VERSION);
    expect(updateCardView({ updateState: null, isCheckingUpdate: false, isInstallingUpdate: false }).version).toBe(OWN_VERSION);
  });
});
