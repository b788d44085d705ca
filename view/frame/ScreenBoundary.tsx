// Keeps the frame alive when a screen throws while drawing: one calm line and
// a way home in place of the screen. Nothing is written back. The frame keys
// it by screen, so another screen starts afresh.

import { Component, type ErrorInfo, type ReactNode } from "react";

export interface ScreenBoundaryProps {
  onGoHome: () => void;
  children: ReactNode;
}

interface BoundaryState {
  failed: boolean;
}

export const SCREEN_FAILED_TEXT = "This screen could not be shown.";

export class ScreenBoundary extends Component<ScreenBoundaryProps, BoundaryState> {
  state: BoundaryState = { failed: false };

  static getDerivedStateFromError(): BoundaryState {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[Ondaro] A screen failed to draw:", error, info.componentStack);
  }

  private goHome = () => {
    this.props.onGoHome();
    this.setState({ failed: false });
  };

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="screen-failed animate-view" role="alert" data-testid="screen-failed">
        <p>{SCREEN_FAILED_TEXT}</p>
        <button type="button" className="screen-failed-home" onClick={this.goHome}>
          Back to Ondaro
        </button>
      </div>
    );
  }
}
