export { installBridge } from "./installBridge";
export type {
  NotificationAction,
  NotificationPayload,
  OndaroBridge,
  ShortcutChangeResult,
  TrayStatusPayload,
  UpdateCheckResult,
} from "./types";
