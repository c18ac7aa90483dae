import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AnimalGallery } from "../animal-gallery";
import { AnimalPreview } from "./animal-preview";

afterEach(cleanup);

const POSES = ["待机", "吃饭", "玩耍", "清洁", "睡觉", "开心"];
const labels = (root: HTMLElement) => [...root.querySelectorAll(".pose-buttons button")].map((b) => b.textContent);
const selected = (root: HTMLElement) => [...root.querySelectorAll(".pose-buttons .selected")].map((b) => b.textContent);

describe("AnimalGallery", () => {
  it("shows the cat and then the dog, each with its own pose and decoration", () => {
    const { container } = render(<AnimalGallery />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("共同宠物 · 图片序列帧");
    expect(container.querySelector("main.animal-gallery > p.muted")!.textContent).toBe("每只6种动作，每种6帧。预览不连接服务，不改变照顾次数。");
    const cards = [...container.querySelectorAll<HTMLElement>(".animal-gallery-grid > section.card.house")];
    expect(cards.map((c) => c.querySelector("h2")!.textContent)).toEqual(["奶油小猫", "焦糖小狗"]);
    const [cat, dog] = cards as [HTMLElement, HTMLElement];
    expect(labels(cat)).toEqual(POSES);
    expect(within(cat).getByRole("img").getAttribute("aria-label")).toBe("小猫 · 待机");

    fireEvent.click(within(dog).getByText("睡觉"));
    expect(within(dog).getByRole("img").getAttribute("aria-label")).toBe("小狗 · 睡觉");
    expect(within(dog).getByText("睡觉 · 6帧循环")).toBeTruthy();
    expect([selected(cat), selected(dog)]).toEqual([["待机"], ["睡觉"]]);

    const select = within(cat).getByLabelText("装饰预览") as HTMLSelectElement;
    expect([...select.options].map((o) => [o.value, o.text])).toEqual([["none", "不戴装饰"], ["collar", "项圈"], ["scarf", "围巾"]]);
    fireEvent.change(select, { target: { value: "scarf" } });
    expect(cat.querySelector("path.animal-accessory")).not.toBeNull();
    expect(dog.querySelector(".animal-accessory")).toBeNull();
  });
});

describe("AnimalPreview", () => {
  it("is a closed fold that plays a chosen pose locally", () => {
    const { container } = render(<AnimalPreview pet={{ kind: "cat", name: "团团", decoration: "collar", last: { kind: "feed", at: Date.now() } }} />);
    const fold = container.querySelector("details.animal-preview") as HTMLDetailsElement;
    expect(fold.open).toBe(false);
    expect(fold.querySelector("summary")!.textContent).toBe("看看它的动作 · 本地预览");
    expect(fold.querySelector("p.muted")!.textContent).toBe("只播放图片序列，不发送照顾、不增加成长。");
    expect(within(fold).getByRole("img").getAttribute("data-pose")).toBe("idle");
    fireEvent.click(within(fold).getByText("开心"));
    expect(within(fold).getByRole("img").getAttribute("aria-label")).toBe("团团 · 开心");
    expect(selected(fold)).toEqual(["开心"]);
  });
});
