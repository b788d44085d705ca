import type { Project } from "../../../engine/document";
import "./workScreens.css";

export interface TaskLineProps {
  title: string;
  category: Project | null;
}

/** Optional project dot and name, then the title, wrapping anywhere. */
export function TaskLine({ title, category }: TaskLineProps) {
  return (
    <p className="task-line">
      {category && (
        <>
          <span className="project-dot" style={{ backgroundColor: category.color }} aria-hidden="true" />
          <span className="task-line-project">{category.name}</span>
          <span className="task-line-separator" aria-hidden="true">
            ·
          </span>
        </>
      )}
      <span className="task-line-title">{title}</span>
    </p>
  );
}
