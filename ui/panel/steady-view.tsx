// Keeps what the user is reading still when a block changes around it: when `watch` changes, the
// first of the block's elements whose top was in view stays where it stood, however much of the
// block above it grew, shrank or went. Browsers with scroll anchoring do much of this by
// themselves; the desktop shell's engine does not, and the page would slide under the reader.
// When the block shrinks near the page's end, blank space under it keeps the page from jumping to
// its end, until the next change measures again.
import { Component, createRef, type ReactNode } from "react";

interface Props {
  watch: unknown;
  children: ReactNode;
}

interface Held {
  // The block's elements whose tops were in view, in page order, with those tops.
  marks: ReadonlyArray<{ element: Element; top: number }>;
}

export class SteadyView extends Component<Props> {
  private readonly box = createRef<HTMLDivElement>();

  getSnapshotBeforeUpdate(previous: Props): Held | null {
    const box = this.box.current;
    if (!box || Object.is(previous.watch, this.props.watch)) return null;
    const marks = [];
    for (const element of box.querySelectorAll("*")) {
      const { top, width, height } = element.getBoundingClientRect();
      // An element that is not laid out has no place to keep.
      if (width + height > 0 && top >= 0 && top < window.innerHeight) marks.push({ element, top });
    }
    return marks.length > 0 ? { marks } : null;
  }

  componentDidUpdate(_previous: Props, _state: unknown, held: Held | null): void {
    const box = this.box.current;
    const mark = held?.marks.find(({ element }) => element.isConnected);
    if (!box || !mark) return;
    const moved = () => mark.element.getBoundingClientRect().top - mark.top;
    box.style.paddingBottom = "";
    window.scrollBy(0, moved());
    // What the page's end did not let the scroll go.
    const short = moved();
    if (short > 0.5) {
      box.style.paddingBottom = `${short}px`;
      window.scrollBy(0, short);
    }
  }

  render(): ReactNode {
    return (
      <div ref={this.box}>
        {this.props.children}
      </div>
    );
  }
}
