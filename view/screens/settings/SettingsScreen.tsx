import { useLayoutEffect, useRef, type ReactNode, type RefObject } from "react";
import { ChoiceStrip } from "../../components/ChoiceStrip";
import { focusIsLost, lastInputWasKeyboard, moveFocus } from "../../components/focusing";
import { ToggleSwitch } from "../../components/ToggleSwitch";
import { ScreenHeading } from "../../theme";
import type { SettingsScreenProps } from "../props";
import { DEFAULT_SHORTCUT, shortcutLabel } from "./accelerator";
import { updateCardView } from "./updateCard";
import { useShortcutCapture } from "./useShortcutCapture";
import "./settings.css";

export type { SettingsScreenProps } from "../props";

const PAUSE_CHOICES = [0, 5, 10] as const;
const CHECK_IN_CHOICES = [0, 20, 30] as const;

/** The user's preferences in one scrolling column of cards. Values and handlers come from the frame. */
export function SettingsScreen(props: SettingsScreenProps) {
  return (
    <div className="settings-screen animate-view">
      <ScreenHeading className="settings-heading" first="Settings" second="Preferences" />
      <div className="settings-cards">
        <ToggleCard
          title="Hide timer"
          subtitle="Keep countdown & focus clock out of sight · Press H"
          on={props.timerHidden}
          onToggle={props.onToggleTimerHidden}
        />
        <ToggleCard title="Sound FX" subtitle="Warm chimes & tactile ticks · Press M" on={props.soundOn} onToggle={props.onToggleSound} />
        {props.desktopFeatures?.keepAbove === false ? (
          <NoteCard title="Pin on top" note="Not available here: your desktop decides which window stays on top" />
        ) : (
          <ToggleCard
            title="Pin on top"
            subtitle="Keep Ondaro floating above other windows"
            on={props.alwaysOnTop}
            onToggle={props.onToggleAlwaysOnTop}
          />
        )}
        <ToggleCard
          title="Launch at startup"
          subtitle={props.desktopFeatures?.trayShown === false ? "Start quietly, minimized (no system tray here)" : "Start quietly in the system tray"}
          on={props.autoStart}
          onToggle={props.onToggleAutoStart}
        />
        <PanelCard title="Pause check-in" subtitle="Gentle nudge so a quick break doesn't turn into hours">
          <ChoiceStrip
            label="Pause check-in"
            values={PAUSE_CHOICES}
            current={props.pauseReminderMinutes}
            onChoose={props.onSetPauseReminderMinutes}
          />
        </PanelCard>
        <PanelCard title="Focus check-in" subtitle="Gentle nudge to catch drift while working">
          <ChoiceStrip label="Focus check-in" values={CHECK_IN_CHOICES} current={props.checkInMinutes} onChoose={props.onSetCheckInMinutes} />
        </PanelCard>
        <ShortcutCard
          globalShortcut={props.globalShortcut}
          desktopFeatures={props.desktopFeatures}
          onUpdateGlobalShortcut={props.onUpdateGlobalShortcut}
        />
        <UpdatesCard {...props} />
        <DataCard {...props} />
      </div>
    </div>
  );
}

function CardText({ title, subtitle }: { title: ReactNode; subtitle: ReactNode }) {
  return (
    <span className="settings-card-text">
      <span className="settings-card-title">{title}</span>
      <span className="settings-card-subtitle">{subtitle}</span>
    </span>
  );
}

function ToggleCard({ title, subtitle, on, onToggle }: { title: string; subtitle: string; on: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      className="smoke-card smoke-card-interactive settings-card settings-toggle-card"
      onClick={() => onToggle()}
    >
      <CardText title={title} subtitle={subtitle} />
      <ToggleSwitch on={on} />
    </button>
  );
}

/** A setting this desktop does not allow: said plainly, nothing to switch. */
function NoteCard({ title, note }: { title: string; note: string }) {
  return (
    <section className="smoke-card settings-card settings-note-card" aria-label={title}>
      <CardText title={title} subtitle={note} />
    </section>
  );
}

/** What the desktop did with the shortcut, when there is anything to say. */
function shortcutNote(features: SettingsScreenProps["desktopFeatures"]): string | null {
  const shortcut = features?.shortcut;
  if (!shortcut) return null;
  // The desktop holds the key (portal, Plasma's shortcut service), and its
  // user may have given it another one there.
  if (shortcut.mechanism !== "none" && shortcut.boundAs) return `Your desktop bound it as ${shortcut.boundAs}`;
  return shortcut.note || null;
}

function PanelCard({ title, subtitle, children }: { title: string; subtitle: ReactNode; children: ReactNode }) {
  return (
    <section className="smoke-card settings-card" aria-label={title}>
      <CardText title={title} subtitle={subtitle} />
      {children}
    </section>
  );
}

/**
 * When `card` grows while the scrolling column around it shows its end (the
 * capture message appearing), the column follows, so the cards below stay in
 * sight instead of being pushed out of it.
 */
export function useEndStaysInSight(card: RefObject<HTMLElement | null>): void {
  const height = useRef<number | null>(null);
  useLayoutEffect(() => {
    const el = card.current;
    const column = el?.parentElement;
    if (!el || !column) return;
    const now = el.offsetHeight;
    // Nothing to compare with before the card has been laid out once.
    const grown = height.current ? now - height.current : 0;
    height.current = now;
    if (grown <= 0) return;
    const endBefore = column.scrollHeight - grown;
    if (column.scrollTop + column.clientHeight >= endBefore - 1) column.scrollTop = column.scrollHeight - column.clientHeight;
  });
}

function ShortcutCard({
  globalShortcut,
  desktopFeatures,
  onUpdateGlobalShortcut,
}: Pick<SettingsScreenProps, "globalShortcut" | "desktopFeatures" | "onUpdateGlobalShortcut">) {
  const capture = useShortcutCapture(onUpdateGlobalShortcut);
  const card = useRef<HTMLElement>(null);
  useEndStaysInSight(card);
  // Where no mechanism exists, nothing is shown as set.
  const unavailable = desktopFeatures?.shortcut.mechanism === "none";
  const note = shortcutNote(desktopFeatures);
  return (
    <section ref={card} className="smoke-card settings-card settings-shortcut-card" aria-label="Quick-open shortcut">
      <div className="settings-shortcut-top">
        <CardText title="Quick-open shortcut" subtitle="Summon Ondaro from anywhere" />
        {!unavailable && (
          <button type="button" className="settings-pill settings-pill-white" onClick={capture.toggle}>
            {capture.capturing ? "Cancel" : "Change"}
          </button>
        )}
      </div>
      <div className="settings-shortcut-row">
        <span className="settings-shortcut-value tabular-nums" data-capturing={capture.capturing}>
          {unavailable ? "Not available" : capture.capturing ? "Press your key combo\u2026" : shortcutLabel(globalShortcut)}
        </span>
        {!unavailable && (
          <span className="settings-shortcut-actions">
            <button type="button" className="settings-text-button" onClick={() => capture.send(DEFAULT_SHORTCUT)}>
              Reset
            </button>
            <button type="button" className="settings-text-button" onClick={() => capture.send("")}>
              Disable
            </button>
          </span>
        )}
      </div>
      {note !== null && <p className="settings-shortcut-note">{note}</p>}
      {capture.message !== null && (
        <p className="settings-shortcut-message" role="alert">
          {capture.message}
        </p>
      )}
    </section>
  );
}

function UpdatesCard({
  updateState,
  isCheckingUpdate,
  isInstallingUpdate,
  onCheckForUpdate,
  onInstallUpdate,
}: Pick<SettingsScreenProps, "updateState" | "isCheckingUpdate" | "isInstallingUpdate" | "onCheckForUpdate" | "onInstallUpdate">) {
  const view = updateCardView({ updateState, isCheckingUpdate, isInstallingUpdate });
  // Disabled while it works, the button loses focus; pressed by key, it takes it back when usable again.
  const button = useRef<HTMLButtonElement>(null);
  const hadFocus = useRef(false);
  useLayoutEffect(() => {
    if (view.buttonDisabled) return;
    if (hadFocus.current && focusIsLost()) moveFocus(button.current);
    hadFocus.current = false;
  }, [view.buttonDisabled]);
  const title = (
    <>
      Updates <span className="settings-version tabular-nums">v{view.version}</span>
    </>
  );
  return (
    <section className="smoke-card settings-card settings-updates-card" aria-label="Updates">
      <span className="settings-card-text">
        <span className="settings-card-title">{title}</span>
        <span className="settings-card-subtitle settings-update-status" title={view.status}>
          {view.status}
        </span>
      </span>
      <button
        ref={button}
        type="button"
        className={view.action === "install" ? "settings-pill settings-pill-white" : "settings-pill settings-pill-dim"}
        data-action={view.action}
        disabled={view.buttonDisabled}
        onClick={() => {
          hadFocus.current = document.activeElement === button.current && lastInputWasKeyboard();
          if (view.action === "install") onInstallUpdate();
          else onCheckForUpdate();
        }}
      >
        {view.buttonLabel}
      </button>
    </section>
  );
}

/** "Your data": a copy out (whole, or the completed tasks as CSV), and a copy back in. */
function DataCard({
  canTransferData,
  dataJob,
  dataMessage,
  importOffer,
  onExport,
  onExportCsv,
  onImport,
  onConfirmImport,
  onCancelImport,
}: Pick<
  SettingsScreenProps,
  | "canTransferData"
  | "dataJob"
  | "dataMessage"
  | "importOffer"
  | "onExport"
  | "onExportCsv"
  | "onImport"
  | "onConfirmImport"
  | "onCancelImport"
>) {
  const card = useRef<HTMLElement>(null);
  useEndStaysInSight(card);
  // What the user just asked for (the summary, the outcome) shows below the
  // buttons, at the end of the column: brought into sight when it comes.
  const news = importOffer ?? dataMessage;
  useLayoutEffect(() => {
    if (news) card.current?.scrollIntoView?.({ block: "nearest" });
  }, [news]);
  const busy = dataJob !== null || !canTransferData;
  return (
    <section ref={card} className="smoke-card settings-card settings-data-card" aria-label="Your data">
      <CardText
        title="Your data"
        subtitle={canTransferData ? "Take a copy anywhere, or bring one back in" : "Available in the desktop app"}
      />
      <div className="settings-data-actions">
        <button type="button" className="settings-pill settings-pill-dim" disabled={busy} onClick={onExport}>
          {"Export\u2026"}
        </button>
        <button type="button" className="settings-pill settings-pill-dim" disabled={busy} onClick={onExportCsv}>
          {"Export completed as CSV\u2026"}
        </button>
        <button type="button" className="settings-pill settings-pill-dim" disabled={busy} onClick={onImport}>
          {"Import\u2026"}
        </button>
      </div>
      {importOffer !== null && (
        <div className="settings-import-offer" role="group" aria-label="Import summary">
          <p className="settings-import-file">{importOffer.fileName}</p>
          <p className="settings-import-summary">{importOffer.summary}</p>
          {importOffer.changes && (
            <p className="settings-import-note">Your current data is copied aside first; nothing already here is replaced.</p>
          )}
          <div className="settings-import-buttons">
            {importOffer.changes && (
              <button type="button" className="settings-pill settings-pill-white" disabled={dataJob !== null} onClick={onConfirmImport}>
                Import
              </button>
            )}
            <button type="button" className="settings-text-button" onClick={onCancelImport}>
              {importOffer.changes ? "Cancel" : "Close"}
            </button>
          </div>
        </div>
      )}
      {dataMessage !== null && (
        <p className="settings-data-message" data-tone={dataMessage.tone} role={dataMessage.tone === "error" ? "alert" : "status"}>
          {dataMessage.text}
        </p>
      )}
    </section>
  );
}
