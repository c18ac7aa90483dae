// Keeps one bad record from blanking the panel: a card, an inbox entry or the whole page that
// fails to render shows a short placeholder instead, and tries again when its input changes.
import { Component, Suspense, type ReactNode } from "react";

interface Props {
  children: ReactNode;
  // The placeholder, rendered in place of what failed.
  fallback: ReactNode;
  // A new value (such as the next snapshot or record) clears the failure and renders again.
  resetKey?: unknown;
}

interface State {
  failed: boolean;
  // The reset key that was current when rendering failed, once known.
  failedAt?: { key: unknown };
}

export class CardBoundary extends Component<Props, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true, failedAt: undefined };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (state.failed && state.failedAt && !Object.is(props.resetKey, state.failedAt.key)) {
      return { failed: false, failedAt: undefined };
    }
    return null;
  }

  componentDidCatch(): void {
    this.setState({ failedAt: { key: this.props.resetKey } });
  }

  render(): ReactNode {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

export const CARD_PLACEHOLDER = "这张卡片暂时无法显示";
export const ENTRY_PLACEHOLDER = "这份心意的内容无法显示";
export const PAGE_PLACEHOLDER = "面板暂时无法显示，请重新载入";

// A card-shaped placeholder for a card that failed.
export function CardFallback({ id }: { id?: string }) {
  return (
    <section className="card card-fallback" id={id} role="note">
      <p className="muted">{CARD_PLACEHOLDER}</p>
    </section>
  );
}

// Holds the place of a card whose code is still being fetched. It takes no id: what looks for a
// card by its id finds the card itself.
export function CardLoading() {
  return <section className="card card-loading" aria-busy="true" />;
}

// Wraps one card of the panel. A card whose code loads on demand shows an empty card meanwhile;
// a load that fails ends in the card's placeholder like any other failure.
export function Card({ children, resetKey, id }: { children: ReactNode; resetKey: unknown; id?: string }) {
  return (
    <CardBoundary resetKey={resetKey} fallback={<CardFallback id={id} />}>
      <Suspense fallback={<CardLoading />}>{children}</Suspense>
    </CardBoundary>
  );
}
