import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { ConfirmButton } from "./confirm-button";

afterEach(cleanup);

function setup(context: string, disabled = false) {
  const onConfirm = vi.fn();
  const view = render(<ConfirmButton label="删除" message="删除这条？" context={context} disabled={disabled} onConfirm={onConfirm} />);
  const rerender = (c: string, d = false) =>
    view.rerender(<ConfirmButton label="删除" message="删除这条？" context={c} disabled={d} onConfirm={onConfirm} />);
  return { onConfirm, rerender };
}

it("asks first and acts only on 确认", () => {
  const { onConfirm } = setup("a");
  fireEvent.click(screen.getByRole("button", { name: "删除" }));
  expect(screen.getByRole("group", { name: "删除确认" }).textContent).toContain("删除这条？");
  fireEvent.click(screen.getByRole("button", { name: "取消" }));
  expect(onConfirm).not.toHaveBeenCalled();
  fireEvent.click(screen.getByRole("button", { name: "删除" }));
  fireEvent.click(screen.getByRole("button", { name: "确认" }));
  expect(onConfirm).toHaveBeenCalledTimes(1);
  expect(screen.queryByRole("group")).toBeNull();
});

it.each([
  ["the context changes", "b", false],
  ["it is disabled", "a", true],
])("withdraws the question when %s, and does not reopen it", (_, context, disabled) => {
  const { rerender } = setup("a");
  fireEvent.click(screen.getByRole("button", { name: "删除" }));
  rerender(context, disabled);
  expect(screen.queryByRole("group")).toBeNull();
  rerender("a");
  expect(screen.queryByRole("group")).toBeNull();
});
