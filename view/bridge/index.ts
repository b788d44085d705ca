export { installBridge } from "./installBridge";
export type {
  NotificationPayload,
  OndaroBridge,
  ShortcutChangeResult,
  TrayStatusPayload,
  UpdateCheckResult,
} from "./types";
