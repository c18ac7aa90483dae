// The cities that weather sharing offers, in the order the form lists them. The table itself
// lives in config/shared/cities.json, which the relay service's build reads as well.
import cityRows from "../../config/shared/cities.json";

export interface City {
  id: string;
  name: string;
  latitude: number;
  longitude: number;
}

export const CityTable: ReadonlyArray<Readonly<City>> = Object.freeze(
  cityRows.map(({ id, name, latitude, longitude }: City) => Object.freeze({ id, name, latitude, longitude })),
);

export function findCity(id: unknown): Readonly<City> | undefined {
  return CityTable.find((city) => city.id === id);
}
