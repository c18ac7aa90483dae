// Catches a render error below it and shows the fallback instead of a blank window. A change of
// `resetKey` (a new snapshot) tries the children again.
import { Component, type ReactNode } from "react";

interface Props {
  fallback: ReactNode;
  resetKey: unknown;
  children: ReactNode;
}

interface State {
  failed: boolean;
  failedAt: unknown;
}

export class PetErrorBoundary extends Component<Props, State> {
  state: State = { failed: false, failedAt: undefined };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (!state.failed) return { failedAt: props.resetKey };
    if (props.resetKey !== state.failedAt) return { failed: false, failedAt: props.resetKey };
    return null;
  }

  componentDidCatch(error: unknown): void {
    console.error("pet window view failed; showing the bare figure", error);
  }

  render(): ReactNode {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
