import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { defaultSnapshot, type Place, type Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import { NO_WHISPER, WeatherShare } from "./weather-share";

afterEach(cleanup);

const NOW = Date.now();
const shared = (cityId: string | null, weather: boolean, extra: Partial<Place> = {}): Place => ({ cityId, weather, distance: false, ...extra });
const base: Snapshot = { ...defaultSnapshot(), connected: true };

function mount(s: Partial<Snapshot> = {}) {
  const sent: SessionCommand[] = [];
  const send = (command: SessionCommand) => {
    sent.push(command);
    return Promise.resolve();
  };
  const snapshot = { ...base, ...s };
  const view = render(<WeatherShare s={snapshot} send={send} />);
  return { sent, rerender: (next: Partial<Snapshot>) => view.rerender(<WeatherShare s={{ ...base, ...next }} send={send} />) };
}

// Text queries: role queries over the 63 cities are slow enough to time out on a busy machine.
const city = () => screen.getByLabelText("我的城市") as HTMLSelectElement;
const share = () => screen.getByLabelText("允许向TA分享城市天气") as HTMLInputElement;
const saveButton = () => screen.getByText("保存天气分享") as HTMLButtonElement;
const save = () => fireEvent.click(saveButton());

describe("WeatherShare", () => {
  it.each([
    ["a chosen city with weather", "hangzhou", true, { cityId: "hangzhou", weather: true, distance: false }],
    ["a chosen city without weather", "hangzhou", false, { cityId: "hangzhou", weather: false, distance: false }],
    ["no city while the box is still ticked", "", true, { cityId: null, weather: false, distance: false }],
  ])("saves %s", (_name, cityId, weather, place) => {
    const { sent } = mount({ place: shared("beijing", true) });
    fireEvent.change(city(), { target: { value: cityId } });
    if (share().checked !== weather && !share().disabled) fireEvent.click(share());
    expect(share().disabled).toBe(cityId === "");
    save();
    expect(sent).toEqual([{ op: "place.set", place }]);
  });

  it("offers 不分享 and then every city of the table", () => {
    mount();
    const options = [...city().options];
    expect(options[0]!.text).toBe("不分享");
    expect(options).toHaveLength(63);
    expect(options[1]!.text).toBe("北京");
  });

  it("cannot save while not connected", () => {
    mount({ connected: false });
    expect(saveButton().disabled).toBe(true);
  });

  it("drops an unsaved choice when the saved place changes", () => {
    const { rerender } = mount({ place: shared("beijing", false) });
    fireEvent.change(city(), { target: { value: "chengdu" } });
    rerender({ place: shared("beijing", false) });
    expect(city().value).toBe("chengdu");
    rerender({ place: shared("shanghai", true) });
    expect(city().value).toBe("shanghai");
    expect(share().checked).toBe(true);
  });

  it("shows a city the table does not know as no city", () => {
    mount({ place: shared("atlantis", true) });
    expect(city().value).toBe("");
  });

  it.each([
    ["fresh weather", 0, "☁ 上海下雨了，记得提醒TA带伞。"],
    ["weather 61 minutes old", 61 * 60_000, `☁ ${NO_WHISPER}`],
  ])("tells the partner's %s", (_name, age, line) => {
    mount({ peerPlace: shared("shanghai", true, { weatherData: { temperature: 20, code: 61, at: NOW - age, fetched: NOW } }) });
    expect(screen.getByText(/^☁/).textContent).toBe(line);
  });

  it("says when the weather could not be updated", () => {
    mount({ place: shared("beijing", true, { weatherStatus: "unavailable" }) });
    expect(screen.getByText("天气暂时未更新，可稍后再试。")).toBeTruthy();
  });
});
