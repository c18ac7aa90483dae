import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { defaultSnapshot, type Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import { ProblemReport } from "./problem-report";

afterEach(cleanup);

function mount(s: Partial<Snapshot>) {
  const sent: SessionCommand[] = [];
  const send = (command: SessionCommand) => {
    sent.push(command);
    return Promise.resolve();
  };
  const view = render(<ProblemReport s={{ ...defaultSnapshot(), ...s }} send={send} />);
  return { sent, view };
}

const TRACE = "0b8f2f5e-5d0c-4c43-9a50-3f3a3f0b6a11";

describe("ProblemReport", () => {
  it.each([
    ["without a refusal so far", {}, { op: "diagnostic.report", category: "connection" }],
    ["after a refused request", { traceId: TRACE }, { op: "diagnostic.report", category: "connection", traceId: TRACE }],
  ])("asks for a problem number %s", (_name, extra, expected) => {
    const { sent } = mount({ connected: true, ...extra });
    fireEvent.change(screen.getByRole("combobox", { name: "问题类型" }), { target: { value: "connection" } });
    fireEvent.click(screen.getByRole("button", { name: "生成问题编号" }));
    expect(sent).toEqual([expected]);
  });

  it("offers five categories, starting at 其他, without the garden", () => {
    mount({});
    const select = screen.getByRole("combobox", { name: "问题类型" }) as HTMLSelectElement;
    expect(select.value).toBe("other");
    expect([...select.options].map((o) => [o.value, o.text])).toEqual([
      ["connection", "连接"],
      ["message", "纸条 / 互动"],
      ["game", "小游戏"],
      ["display", "显示 / 形象"],
      ["other", "其他"],
    ]);
  });

  it("exports the local log while not connected, when no number can be asked for", () => {
    const { sent } = mount({ connected: false });
    expect(screen.getByRole("button", { name: "生成问题编号" })).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByRole("button", { name: "导出本地诊断" }));
    expect(sent).toEqual([{ op: "native.diagnostics" }]);
  });

  it("shows the ticket, selectable, only when there is one", () => {
    const { view } = mount({ connected: true });
    expect(view.container.querySelector(".notice")).toBeNull();
    view.rerender(<ProblemReport s={{ ...defaultSnapshot(), ticket: "NK-2048" }} send={() => Promise.resolve()} />);
    const notice = view.container.querySelector(".notice")!;
    expect(notice.textContent).toBe("问题编号：NK-2048请把编号、问题描述和发生时间发给群主。");
    expect(notice.querySelector("strong.selectable")!.textContent).toBe("NK-2048");
  });
});
