// One person's avatar in a pose: the cool-cat sprite or the cloud figure, by the profile's avatar.
import { CloudFigure } from "./cloud-figure";
import { CoolCatSprite } from "./cool-cat-sprite";
import { readFigureProfile, type FigureProps } from "./figure-input";
import "./figures.css";

export type { FigureProps } from "./figure-input";

export function AvatarFigure(props: FigureProps) {
  return readFigureProfile(props.profile).kind === "cool-cat" ? <CoolCatSprite {...props} /> : <CloudFigure {...props} />;
}
