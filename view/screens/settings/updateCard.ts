// What the updates card shows for the frame's update state and flags.

import type { UpdateCheckResult, UpdateProblem } from "../../bridge/types";
import { OWN_VERSION } from "../../version";

export interface UpdateCardInput {
  updateState: UpdateCheckResult | null;
  isCheckingUpdate: boolean;
  isInstallingUpdate: boolean;
}

export interface UpdateCardView {
  version: string;
  status: string;
  /** "install": the white pill that installs; "check": the dim pill that checks. */
  action: "install" | "check";
  buttonLabel: string;
  buttonDisabled: boolean;
}

export function updateCardView({ updateState, isCheckingUpdate, isInstallingUpdate }: UpdateCardInput): UpdateCardView {
  // The program's own version before any check has answered.
  const version = updateState?.currentVersion || OWN_VERSION;
  const status = statusLine(updateState, isCheckingUpdate, isInstallingUpdate);
  if (updateState?.available === true) {
    return {
      version,
      status,
      action: "install",
      buttonLabel: isInstallingUpdate ? "Installing\u2026" : "Install & restart",
      buttonDisabled: isInstallingUpdate,
    };
  }
  return {
    version,
    status,
    action: "check",
    buttonLabel: isCheckingUpdate ? "Checking\u2026" : "Check",
    buttonDisabled: isCheckingUpdate,
  };
}

/** What is true when a check has no release to offer, by its reason. */
const PROBLEM_TEXT: Record<UpdateProblem, string> = {
  notConfigured: "Updates are not set up in this build",
  packageManaged: "Updates come through your package manager",
  readOnly: "Can't update: Ondaro's folder is read-only",
  offline: "Can't reach the update server",
  failed: "Couldn't check for updates",
};

function problemText(reason: UpdateCheckResult["reason"]): string {
  // A reason this view does not know yet is still a failed check.
  return reason !== undefined && Object.prototype.hasOwnProperty.call(PROBLEM_TEXT, reason) ? PROBLEM_TEXT[reason] : PROBLEM_TEXT.failed;
}

function statusLine(state: UpdateCheckResult | null, checking: boolean, installing: boolean): string {
  if (installing) return "Downloading & installing update\u2026";
  if (checking) return "Checking for updates\u2026";
  if (state?.available === true && state.version) return `Version ${state.version} is ready to install`;
  if (state && state.error != null) return problemText(state.reason);
  if (state) return "You are on the latest version";
  return "Checks automatically on startup";
}
