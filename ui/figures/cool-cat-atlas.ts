// Where the cool-cat atlas is served: the build gives the picture a hashed name under /assets/,
// and this import yields that path. Its cell layout is in ./cool-cat-cells.
import atlasUrl from "../assets/cool-cat-atlas-v1.png";

export const COOL_CAT_ATLAS_URL: string = atlasUrl;
