// Tasks handed over from the command line (ondaro --new): taken once the
// document has loaded, and whenever the host says more wait.

import type { Project } from "../../../engine/document";
import { HOME_TAB } from "../tabs";
import {
  CAPTURES_WAITING,
  captureDelayMinutes,
  newProjectColor,
  parkedNotification,
  projectNamed,
  readCaptureRequest,
  startsAtNotification,
} from "../quickCapture";
import { callQuietly, taskTitle, type FrameKit, type FrameSlice, type SliceRun } from "./frameSlice";

export function createCapturesSlice(kit: FrameKit): FrameSlice<object, object> {
  const { set, bridge, taskStore, sound, clock, notify } = kit;
  const tasks = () => taskStore.actions;

  function runCapture(value: unknown): void {
    const request = readCaptureRequest(value);
    if (!request) return;
    const silent = sound.isEnabled();
    const current = taskStore.getState().activeTask;
    if (current) {
      // Nothing is replaced: the title waits with the current task.
      if (request.title && tasks().parkThought(request.title)) notify(parkedNotification(request.title, taskTitle(current), silent));
      set({ tab: HOME_TAB });
      return;
    }
    if (!request.title) return set({ tab: HOME_TAB, composeDraft: null });
    let project: Project | null = null;
    if (request.project) {
      project = projectNamed(request.project, taskStore.getState().categories) ??
        tasks().createCategory(request.project, newProjectColor(taskStore.getState().categories));
    }
    const minutes = captureDelayMinutes(request, clock());
    if (minutes === null) {
      // The window opens on the compose flow with the rest filled in.
      set({ tab: HOME_TAB, composeDraft: { title: request.title, categoryId: project?.id ?? null, firstStep: request.firstStep } });
      return;
    }
    kit.actions().createTask(request.title, minutes, { hideTimer: false, categoryId: project?.id ?? null, firstStep: request.firstStep });
    const created = taskStore.getState().activeTask;
    if (created) notify(startsAtNotification(created.title, created.scheduledStartAt, silent, project?.name ?? null));
  }

  function start(): SliceRun {
    let stopped = false;
    let takingCaptures = false;
    let capturesWaiting = true;
    function takeCaptures(): void {
      const tasksState = taskStore.getState();
      if (stopped || takingCaptures || !tasksState.isLoaded || tasksState.loadFailed) return;
      if (!capturesWaiting || typeof bridge?.takeQuickCaptures !== "function") return;
      capturesWaiting = false;
      takingCaptures = true;
      void callQuietly(bridge, (b) => b.takeQuickCaptures?.()).then((requests) => {
        takingCaptures = false;
        if (stopped || !Array.isArray(requests)) return;
        for (const request of requests) runCapture(request);
        if (capturesWaiting) takeCaptures();
      });
    }
    return {
      sync: takeCaptures,
      answer(id) {
        if (id !== CAPTURES_WAITING) return false;
        capturesWaiting = true;
        takeCaptures();
        return true;
      },
      stop() {
        stopped = true;
      },
    };
  }

  return { state: {}, actions: {}, start };
}
