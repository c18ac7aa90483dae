// The pet's word about the partner's weather, and the fold where the user picks a city by hand
// and decides whether its weather may be shared. No location is read and no distance shared.
import { useState } from "react";
import { weatherWhisper } from "../session/weather-whisper";
import { CityTable, findCity } from "../session/cities";
import type { Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import "./weather-share.css";

export const NO_WHISPER = "TA分享城市天气后，小家伙会带来一句天气关心。";

export interface WeatherShareProps {
  s: Snapshot;
  send: (command: SessionCommand) => Promise<unknown>;
}

// The saved choice as the form shows it; a city the table does not know shows as none.
function savedChoice(s: Snapshot): { city: string; weather: boolean } {
  const city = s.place?.cityId;
  return { city: typeof city === "string" && findCity(city) ? city : "", weather: s.place?.weather === true };
}

export function WeatherShare({ s, send }: WeatherShareProps) {
  const saved = savedChoice(s);
  const [city, setCity] = useState(saved.city);
  const [weather, setWeather] = useState(saved.weather);
  // A changed saved place replaces what was picked and not yet saved.
  const [shown, setShown] = useState(saved);
  if (shown.city !== saved.city || shown.weather !== saved.weather) {
    setShown(saved);
    setCity(saved.city);
    setWeather(saved.weather);
  }

  const whisper = weatherWhisper(s.peerPlace);
  const save = () => {
    const cityId = city === "" ? null : city;
    void send({ op: "place.set", place: { cityId, weather: cityId !== null && weather, distance: false } });
  };

  return (
    <section className="weather-whisper">
      <p className="weather-line">☁ {whisper || NO_WHISPER}</p>
      <details>
        <summary>让小家伙知道我的城市天气</summary>
        <p className="muted">手动选择城市，自愿分享；不读取定位，不展示距离。</p>
        <label className="weather-city">
          我的城市
          <select value={city} onChange={(event) => setCity(event.target.value)}>
            <option value="">不分享</option>
            {CityTable.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
        </label>
        <label className="check">
          <input type="checkbox" checked={weather} disabled={city === ""} onChange={(event) => setWeather(event.target.checked)} />
          允许向TA分享城市天气
        </label>
        <button type="button" disabled={!s.connected} onClick={save}>
          保存天气分享
        </button>
        {s.place?.weatherStatus === "unavailable" ? <p className="muted">天气暂时未更新，可稍后再试。</p> : null}
      </details>
    </section>
  );
}
