import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RoomTask } from "../../session/records";
import { IcebreakerTask } from "./icebreaker-task";
import { testRoom } from "./test-room";

afterEach(cleanup);

const room = testRoom();

function task(mine: boolean, phase: RoomTask["phase"]): RoomTask {
  return { id: "00000000-0000-4000-8000-000000000001", mine, phase, at: 0, goal: "想聊聊", turns: [], shares: [] };
}

const present = (name: string) => screen.queryByRole("button", { name }) !== null;

describe("IcebreakerTask offers what each phase allows", () => {
  // [mine, phase, answer buttons, invitation, talk box, share and next step, close]
  it.each([
    [true, "draft", false, true, true, false, true],
    [false, "draft", false, false, false, false, true],
    [true, "pending", false, false, false, false, true],
    [false, "pending", true, false, false, false, true],
    [true, "active", false, false, true, true, true],
    [false, "active", false, false, true, true, true],
    [true, "declined", false, false, false, false, false],
    [false, "closed", false, false, false, false, false],
    [true, "agreed", false, false, false, false, false],
  ] as const)("mine %s, %s", (mine, phase, answer, invite, talk, share, close) => {
    render(<IcebreakerTask t={task(mine, phase)} r={room} send={vi.fn()} disabled={false} />);
    expect(present("愿意和小助手聊聊")).toBe(answer);
    expect(present("这次先不聊")).toBe(answer);
    expect(present("确认目标，邀请TA")).toBe(invite);
    expect(present("和小助手聊聊")).toBe(talk);
    expect(screen.queryByText(talk ? "从你愿意说的部分开始。" : "接受任务后，才开始私聊。")).not.toBeNull();
    expect(present("确认转达这段话")).toBe(share);
    expect(present("请对方确认小约定")).toBe(share);
    expect(present("结束这次任务")).toBe(close);
  });

  it.each([
    ["without the chat consents (the service decides)", { mine: { chatAI: false, tasks: true } }, false],
    ["while the assistant is busy", { busy: true }, true],
    ["without an assistant", { aiReady: false }, true],
  ] as const)("the talk button %s", (_, fields, disabled) => {
    const view = render(<IcebreakerTask t={task(true, "active")} r={room} send={vi.fn()} disabled={false} />);
    fireEvent.change(screen.getByLabelText("只和小助手说"), { target: { value: "我想先说说" } });
    view.rerender(<IcebreakerTask t={task(true, "active")} r={{ ...room, ...fields }} send={vi.fn()} disabled={false} />);
    expect((screen.getByRole("button", { name: "和小助手聊聊" }) as HTMLButtonElement).disabled).toBe(disabled);
  });
});
