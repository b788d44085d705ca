// The texts of the "Your data" card: what an export wrote, why an import
// was refused, what an import will add and what it did.

import { importSummary, type ImportCounts } from "../../engine/importMerge";

export type DataJob = "export" | "exportCsv" | "import";

export interface DataMessage {
  tone: "done" | "error";
  text: string;
}

/** An import read and planned, waiting for the user's yes. */
export interface ImportOffer {
  fileName: string;
  summary: string;
  /** Whether importing would add or change anything. */
  changes: boolean;
  document: unknown;
}

/** The text of a failure from the host, a string or anything else. */
export function failureText(reason: unknown): string {
  if (typeof reason === "string" && reason) return reason;
  if (reason instanceof Error && reason.message) return reason.message;
  return "Something went wrong";
}

export function exportedMessage(job: "export" | "exportCsv", name: string): DataMessage {
  return {
    tone: "done",
    text: job === "export" ? `Saved a copy of all your data as ${name}.` : `Saved your completed tasks as ${name}.`,
  };
}

export function exportFailedMessage(reason: unknown): DataMessage {
  return { tone: "error", text: `Not exported: ${failureText(reason)}` };
}

export function importRefusedMessage(fileName: string, reason: string): DataMessage {
  return { tone: "error", text: `${fileName} was not imported. ${reason} Nothing changed.` };
}

export function importOffer(fileName: string, counts: ImportCounts, document: unknown): ImportOffer {
  const changes = counts.newTasks > 0 || counts.newProjects > 0 || counts.updated > 0;
  return { fileName, summary: importSummary(counts), changes, document };
}

function baseName(path: string): string {
  return path.split("/").pop() || path;
}

export function importedMessage(counts: ImportCounts, keptAs: string | null): DataMessage {
  const added: string[] = [];
  if (counts.newTasks > 0) added.push(`${counts.newTasks} ${counts.newTasks === 1 ? "task" : "tasks"}`);
  if (counts.newProjects > 0) added.push(`${counts.newProjects} ${counts.newProjects === 1 ? "project" : "projects"}`);
  let text = added.length > 0 ? `Imported ${added.join(" and ")}.` : "Imported.";
  if (counts.updated > 0) text += ` Updated ${counts.updated} that ${counts.updated === 1 ? "was" : "were"} further along.`;
  if (keptAs) text += ` Your data from before is kept as ${baseName(keptAs)}.`;
  return { tone: "done", text };
}
