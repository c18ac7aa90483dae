// A test-only page that shows one block of the panel on its own, fed by the real snapshot road
// (a fake bridge installed by the page test) and sending through the real command road. Built
// only by the page tests, never into the application.
import { createRoot } from "react-dom/client";
import "../../styles.css";
import "../../panel/panel.css";
import { ProblemReport } from "../../diagnostics/problem-report";
import { usePanelErrorRelay } from "../../diagnostics/panel-error-relay";
import { DrawingComposer } from "../../panel/drawing-composer";
import { DrawingView } from "../../panel/drawing-view";
import { MyStatusEditor } from "../../panel/my-status-editor";
import { WeatherShare } from "../../panel/weather-share";
import { sendCommand } from "../../session/send-command";
import { useSnapshot } from "../../session/use-snapshot";
import type { ReactNode } from "react";
import type { Snapshot } from "../../session/records";

const blocks: Record<string, (s: Snapshot) => ReactNode> = {
  "drawing-composer": (s) => (
    <DrawingComposer s={s} send={sendCommand} storageKey={`drawing:${s.server}:${s.paired?.id ?? ""}:default`} />
  ),
  "drawing-view": (s) =>
    s.actions.map((action) => (
      <article key={action.id} data-id={action.id}>
        <DrawingView drawing={action.drawing} />
      </article>
    )),
  "problem-report": (s) => <ProblemReport s={s} send={sendCommand} />,
  "my-status-editor": (s) => <MyStatusEditor s={s} send={sendCommand} />,
  "weather-share": (s) => <WeatherShare s={s} send={sendCommand} />,
};

function Harness({ block }: { block: string }) {
  const s = useSnapshot();
  usePanelErrorRelay();
  return (
    <main className="panel">
      <section className="card">{blocks[block]?.(s)}</section>
    </main>
  );
}

const block = new URLSearchParams(window.location.search).get("block") ?? "";
createRoot(document.getElementById("root")!).render(<Harness block={block} />);
