// What the updates card shows for the frame's update state and flags.

import type { UpdateCheckResult } from "../../bridge/types";

/** The program's own version, shown before any check has answered. */
export const OWN_VERSION = "0.1.0";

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

function statusLine(state: UpdateCheckResult | null, checking: boolean, installing: boolean): string {
  if (installing) return "Downloading & installing update\u2026";
  if (checking) return "Checking for updates\u2026";
  if (state?.available === true && state.version) return `Version ${state.version} is ready to install`;
  if (state && state.error != null) return "Up to date (or offline)";
  if (state) return "You are on the latest version";
  return "Checks automatically on startup";
}
