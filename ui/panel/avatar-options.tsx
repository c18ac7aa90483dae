// The characters to choose from, each drawn as the figure the partner would see.
import { AvatarFigure } from "../figures/avatar-figure";
import { defaultProfile, type Profile } from "../session/records";
import { AvatarChoices } from "./avatar-choices";

interface Props {
  chosen: Profile["avatar"];
  disabled: boolean;
  onChoose: (avatar: Profile["avatar"]) => void;
}

export function AvatarOptions({ chosen, disabled, onChoose }: Props) {
  return (
    <div className="avatar-options" role="group" aria-label="选择我的角色">
      {AvatarChoices.map((choice) => {
        const isChosen = chosen === choice.avatar;
        return (
          <button
            key={choice.avatar}
            type="button"
            className="avatar-option"
            aria-pressed={isChosen}
            disabled={disabled}
            onClick={() => onChoose(choice.avatar)}
          >
            <AvatarFigure profile={{ ...defaultProfile(), avatar: choice.avatar }} />
            <strong>{choice.name}</strong>
            <span>{choice.description}</span>
            <small>{isChosen ? "已选中" : "选择角色"}</small>
          </button>
        );
      })}
    </div>
  );
}
