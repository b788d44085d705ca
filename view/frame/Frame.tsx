// The root of the view: mode background, title bar and the one chosen screen.

import { useCallback, useEffect, useRef, type MouseEvent } from "react";
import type { TaskStore } from "../../engine/store";
import { trackInputModality } from "../components/focusing";
import { ArchiveScreen } from "../screens/archive/ArchiveScreen";
import { ComposeFlow } from "../screens/compose/ComposeFlow";
import { CountdownScreen } from "../screens/countdown/CountdownScreen";
import { PromptScreen } from "../screens/countdown/PromptScreen";
import { FocusScreen } from "../screens/focus/FocusScreen";
import { SettingsScreen } from "../screens/settings/SettingsScreen";
import { StatsScreen } from "../screens/stats/StatsScreen";
import { SummaryScreen } from "../screens/summary/SummaryScreen";
import { useTaskStore } from "../store/useTaskStore";
import { isNoDragTarget, ModeBackdrop } from "../theme";
import { SteppedMotionContext } from "../theme/paintMode";
import { projectOf, timerHiddenOf } from "./frameState";
import type { FrameStore } from "./frameStore";
import { keepHoverTipsCurrent } from "./hoverTips";
import { liveBadge } from "./liveBadge";
import { holdModifierKeys } from "./modifierKeys";
import { chooseBackground } from "./modeBackground";
import { chooseScreen } from "./screenChoice";
import { ScreenBoundary } from "./ScreenBoundary";
import { TitleBar } from "./TitleBar";
import { useFrameStore } from "./useFrameStore";
import "./frame.css";

export interface FrameProps {
  taskStore: TaskStore;
  frameStore: FrameStore;
}

export function Frame({ taskStore, frameStore }: FrameProps) {
  const tasks = useTaskStore(taskStore);
  const frame = useFrameStore(frameStore);
  const act = frameStore.actions;
  const store = taskStore.actions;
  const inShell = frameStore.inDesktopShell;

  useEffect(() => frameStore.start(), [frameStore]);
  useEffect(() => trackInputModality(window), []);
  useEffect(() => holdModifierKeys(window), []);

  const root = useRef<HTMLDivElement>(null);
  useEffect(() => (root.current ? keepHoverTipsCurrent(document, root.current) : undefined), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (frameStore.actions.handleKey(event)) event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [frameStore]);

  const onPress = useCallback(
    (event: MouseEvent) => {
      if (!inShell || event.button !== 0 || isNoDragTarget(event.target)) return;
      frameStore.actions.startDragging();
    },
    [frameStore, inShell],
  );

  const task = tasks.activeTask;
  const status = typeof task?.status === "string" ? task.status : null;
  const timerHidden = timerHiddenOf(frame);
  const screen = chooseScreen({ isLoaded: tasks.isLoaded, tab: frame.tab, activeTask: task, lastCompletedTask: tasks.lastCompletedTask });
  const background = chooseBackground({ tab: frame.tab, activeTask: task, lastCompletedTask: tasks.lastCompletedTask, now: tasks.now });
  // The background of the last drawing: a screen arriving with a change of
  // mode sees what the window fades from.
  const backgroundBefore = useRef(background);
  useEffect(() => {
    backgroundBefore.current = background;
  });
  const category = projectOf(task, tasks.categories);

  let content;
  switch (screen) {
    case "loading":
      content = <p className="loading-text frame-loading">Loading</p>;
      break;
    case "archive":
      content = (
        <ArchiveScreen
          tasks={tasks.recentCompletedTasks}
          categories={tasks.categories}
          onBack={act.selectHome}
          onReplayTask={act.replayTask}
          onUpdateTask={store.updateTaskMeta}
          onDeleteTask={store.deleteTask}
          onRestoreTask={store.restoreTask}
          onClearCompleted={store.clearCompletedTasks}
        />
      );
      break;
    case "stats":
      content = <StatsScreen tasks={tasks.allTasks} categories={tasks.categories} />;
      break;
    case "settings":
      content = (
        <SettingsScreen
          timerHidden={timerHidden}
          onToggleTimerHidden={act.toggleTimerHidden}
          soundOn={frame.soundOn}
          onToggleSound={act.toggleSound}
          alwaysOnTop={frame.alwaysOnTop}
          onToggleAlwaysOnTop={act.toggleAlwaysOnTop}
          autoStart={frame.autoStart}
          onToggleAutoStart={act.toggleAutoStart}
          checkInMinutes={frame.checkInMinutes}
          onSetCheckInMinutes={act.setCheckInMinutes}
          pauseReminderMinutes={frame.pauseReminderMinutes}
          onSetPauseReminderMinutes={act.setPauseReminderMinutes}
          globalShortcut={frame.globalShortcut}
          desktopFeatures={frame.desktopFeatures}
          onUpdateGlobalShortcut={act.updateGlobalShortcut}
          updateState={frame.updateState}
          isCheckingUpdate={frame.isCheckingUpdate}
          isInstallingUpdate={frame.isInstallingUpdate}
          onCheckForUpdate={act.checkForUpdate}
          onInstallUpdate={act.installUpdate}
          canTransferData={inShell}
          dataJob={frame.dataJob}
          dataMessage={frame.dataMessage}
          importOffer={frame.importOffer}
          onExport={() => void act.exportData("export")}
          onExportCsv={() => void act.exportData("exportCsv")}
          onImport={() => void act.chooseImport()}
          onConfirmImport={() => void act.confirmImport()}
          onCancelImport={act.cancelImport}
        />
      );
      break;
    case "countdown":
      content = (
        <CountdownScreen
          task={task!}
          category={category}
          now={tasks.now}
          timerHidden={timerHidden}
          onToggleTimerHidden={act.toggleTimerHidden}
          onStartEarlyNow={store.startEarlyNow}
          onCancel={store.cancelTask}
        />
      );
      break;
    case "prompt":
      content = (
        <PromptScreen
          task={task!}
          category={category}
          onStartNow={act.startNow}
          onTryFiveMin={act.startTryFiveMin}
          onPostpone={store.postpone}
          onCancel={store.cancelTask}
        />
      );
      break;
    case "focus":
      content = (
        <FocusScreen
          task={task!}
          category={category}
          now={tasks.now}
          timerHidden={timerHidden}
          onToggleTimerHidden={act.toggleTimerHidden}
          lastKeepGoingAt={tasks.lastKeepGoingAt}
          pauseCheckInDue={frame.pauseCheckInDue}
          onSnoozePause={act.snoozePause}
          onReschedulePaused={act.reschedulePaused}
          onAddBrainDump={store.addBrainDumpNote}
          brainDumpOpenSignal={frame.brainDumpOpenSignal}
          onPause={store.pauseWork}
          onResume={store.resumeWork}
          onParkTask={store.parkActiveTask}
          onKeepGoing={store.keepGoing}
          onDismissTryFiveMin={store.dismissTryFiveMin}
          onComplete={store.completeTask}
        />
      );
      break;
    case "summary": {
      const done = tasks.lastCompletedTask!;
      content = (
        <SummaryScreen
          task={done}
          category={projectOf(done, tasks.categories)}
          onStartThoughtAsTask={act.startThoughtAsTask}
          onDone={store.dismissSummary}
        />
      );
      break;
    }
    case "compose":
      content = (
        <ComposeFlow
          categories={tasks.categories}
          pausedTasks={tasks.pausedTasks}
          initialDraft={frame.composeDraft}
          onClearDraft={act.clearDraft}
          initialScheduleParkedId={frame.scheduleParkedId}
          onClearScheduleParkedId={act.clearScheduleParkedId}
          onCreateCategory={store.createCategory}
          onDeleteCategory={store.deleteCategory}
          onResumeParkedTask={store.resumeParkedTask}
          onScheduleParkedTask={act.scheduleParkedTask}
          onDeleteParkedTask={store.deleteTask}
          onCreateTask={act.createTask}
          cardsBackdrop={frameStore.paintsDirectly ? { mode: background, from: backgroundBefore.current } : null}
        />
      );
      break;
  }

  return (
    <div ref={root} className="frame titlebar-drag" data-testid="frame" data-screen={screen} data-mode={background} onMouseDown={onPress}>
      <ModeBackdrop mode={background} />
      <TitleBar
        activeTab={frame.tab}
        onSelectTab={act.selectTab}
        status={status}
        liveBadge={liveBadge(task, tasks.now, timerHidden)}
        completedCount={tasks.recentCompletedTasks.length}
        updateAvailable={frame.updateState?.available === true}
        onMinimize={inShell ? act.minimizeWindow : undefined}
        onHideToTray={inShell ? act.hideToTray : undefined}
        steppedBreathing={frameStore.paintsDirectly}
        beat={tasks.now}
      />
      <main className="frame-content">
        <div className="frame-column">
          <SteppedMotionContext.Provider value={frameStore.paintsDirectly}>
            <ScreenBoundary key={screen} onGoHome={act.selectHome}>
              {content}
            </ScreenBoundary>
          </SteppedMotionContext.Provider>
        </div>
      </main>
    </div>
  );
}
