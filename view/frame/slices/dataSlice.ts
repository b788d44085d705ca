// The "Your data" card: exports through the file dialog, and imports read,
// offered and merged.

import { planImport } from "../../../engine/importMerge";
import {
  exportedMessage,
  exportFailedMessage,
  failureText,
  importedMessage,
  importOffer,
  importRefusedMessage,
} from "../dataTransfer";
import type { DataActions, DataState } from "../frameState";
import type { FrameKit, FrameSlice } from "./frameSlice";

export function createDataSlice(kit: FrameKit): FrameSlice<DataState, DataActions> {
  const { set, getState, bridge, taskStore, clock, tap } = kit;
  const tasks = () => taskStore.actions;

  const actions: DataActions = {
    async exportData(job) {
      if (getState().dataJob || typeof bridge?.chooseFile !== "function" || typeof bridge.exportData !== "function") return;
      set({ dataJob: job, dataMessage: null, importOffer: null });
      try {
        const chosen = await bridge.chooseFile(job);
        if (!chosen) return;
        // The host writes out the saved file: every change made so far is in it first.
        await bridge.flushSaves?.();
        const written = await bridge.exportData(chosen.file, job === "export" ? "json" : "csv");
        set({ dataMessage: exportedMessage(job, written?.name ?? chosen.name) });
      } catch (reason) {
        set({ dataMessage: exportFailedMessage(reason) });
      } finally {
        set({ dataJob: null });
      }
    },

    async chooseImport() {
      if (getState().dataJob || typeof bridge?.chooseFile !== "function" || typeof bridge.readImportFile !== "function") return;
      set({ dataJob: "import", dataMessage: null, importOffer: null });
      try {
        const chosen = await bridge.chooseFile("import");
        if (!chosen) return;
        const reading = await bridge.readImportFile(chosen.file);
        if (reading && "refused" in reading) {
          set({ dataMessage: importRefusedMessage(chosen.name, reading.refused) });
          return;
        }
        const tasksState = taskStore.getState();
        if (!tasksState.isLoaded || tasksState.loadFailed) {
          set({ dataMessage: importRefusedMessage(chosen.name, "Your own data could not be loaded, so nothing can be merged into it.") });
          return;
        }
        const plan = planImport(taskStore.getDocument(), reading?.document, clock());
        set({ importOffer: importOffer(chosen.name, plan.counts, reading?.document) });
      } catch (reason) {
        set({ dataMessage: { tone: "error", text: `Not imported: ${failureText(reason)} Nothing changed.` } });
      } finally {
        set({ dataJob: null });
      }
    },

    async confirmImport() {
      const offer = getState().importOffer;
      if (!offer || getState().dataJob) return;
      set({ dataJob: "import", dataMessage: null });
      try {
        // The saved file as it was, kept beside the backup before anything changes.
        await bridge?.flushSaves?.();
        const keptAs = typeof bridge?.setAsideBeforeImport === "function" ? await bridge.setAsideBeforeImport() : null;
        const counts = tasks().importDocument(offer.document);
        if (!counts) throw "Your own data could not be loaded, so nothing can be merged into it.";
        await bridge?.flushSaves?.();
        set({ importOffer: null, dataMessage: importedMessage(counts, typeof keptAs === "string" ? keptAs : null) });
        tap();
      } catch (reason) {
        set({ importOffer: null, dataMessage: { tone: "error", text: `Not imported: ${failureText(reason)} Nothing changed.` } });
      } finally {
        set({ dataJob: null });
      }
    },

    cancelImport: () => set({ importOffer: null }),
  };

  return { state: { dataJob: null, dataMessage: null, importOffer: null }, actions };
}
