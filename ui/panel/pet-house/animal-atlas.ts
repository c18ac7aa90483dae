// Where the two atlases of the shared pet are served: the build gives each picture a hashed name
// under /assets/ and these imports yield the paths. Their cells are in ../animal-atlas-cells.
import catAtlasUrl from "../../assets/house-cat-atlas-v1.png";
import dogAtlasUrl from "../../assets/house-dog-atlas-v1.png";
import type { AnimalAtlasKind } from "../../figures/animal-atlas-cells";

export const ANIMAL_ATLAS_URLS: Readonly<Record<AnimalAtlasKind, string>> = { cat: catAtlasUrl, dog: dogAtlasUrl };
