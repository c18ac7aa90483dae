// The cloud figure: vector shapes in a 200 × 200 space, assembled from the pose and the
// profile's mood, activity and colour. All motion lives in the style sheet, keyed to classes.
// Translucent shapes carry fill-opacity or stroke-opacity, never opacity: the picture is the same
// (no shape of one such group overlaps another), but opacity makes the engine paint the shape
// into a layer of its own and blend it back, on every picture of the idle motion.
import { readFigureProfile, readPose, type FigureProps } from "./figure-input";

const OUTLINE = { stroke: "#826d60", strokeWidth: 2.4 } as const;
const FACE = "#705b50";

const AccentColors: Readonly<Record<string, string>> = Object.freeze({ sage: "#92ad96", lavender: "#aaa0c7" });
const PEACH = "#e7a296";

function CloudFace({ eyesShut, happyEyes, sad }: { eyesShut: boolean; happyEyes: boolean; sad: boolean }) {
  let eyes;
  if (eyesShut) eyes = <path d="M76 105q5 5 10 0M114 105q5 5 10 0" strokeWidth={2.7} />;
  else if (happyEyes) eyes = <path d="M76 105q5-9 10 0M114 105q5-9 10 0" strokeWidth={2.7} />;
  else
    eyes = (
      <g className="eyes" fill={FACE} stroke="none">
        <ellipse cx={81} cy={105} rx={3} ry={4.5} />
        <ellipse cx={119} cy={105} rx={3} ry={4.5} />
      </g>
    );
  const mouth = sad ? "M95 120q5-6 10 0" : eyesShut ? "M97 119q3 4 6 0" : "M94 117q6 8 12 0";
  return (
    <g className="face" stroke={FACE} fill="none" strokeLinecap="round">
      {eyes}
      {sad ? <path d="M76 94l9 3M115 97l9-3" strokeWidth={2} /> : null}
      <path d={mouth} strokeWidth={2.4} />
      <g stroke="none" fill="#edb0a1" fillOpacity={0.55}>
        <ellipse cx={65} cy={118} rx={9} ry={5} />
        <ellipse cx={135} cy={118} rx={9} ry={5} />
      </g>
    </g>
  );
}

export function CloudFigure({ pose: given, large = false, profile }: FigureProps) {
  const pose = readPose(given);
  const { mood, activity, color } = readFigureProfile(profile);
  const accent = Object.hasOwn(AccentColors, color) ? AccentColors[color]! : PEACH;
  const sleeping = pose === "night" || activity === "rest";
  const eyesShut = mood === "tired" || sleeping;
  const heart = pose === "hug" || pose === "hug_back" || pose === "miss" || (pose === "idle" && mood === "miss");
  const laptop = pose === "idle" && (activity === "meeting" || activity === "focus");
  const classes = ["pet-art", pose, `mood-${mood}`, `activity-${activity}`, large ? "large" : ""].filter(Boolean).join(" ");

  return (
    <svg
      className={classes}
      viewBox="0 0 200 200"
      role="img"
      aria-label={`原创云朵小分身 · ${pose}`}
      data-pose={pose}
      data-avatar="cloud"
    >
      <ellipse cx={100} cy={180} rx={49} ry={6} fill="#987d6a" fillOpacity={0.12} />
      <g className="body">
        <path d="M65 147Q48 169 65 175Q76 175 85 157" fill="#f0dfcd" {...OUTLINE} />
        <path d="M117 156Q127 178 140 173Q153 164 136 146" fill="#f0dfcd" {...OUTLINE} />
        <path className="arm left" d="M53 111Q30 96 26 113Q28 128 58 127" fill="#fff4e4" {...OUTLINE} />
        <path className="arm right" d="M147 111Q170 96 174 113Q172 128 142 127" fill="#fff4e4" {...OUTLINE} />
        <path
          d="M48 105C26 73 42 43 67 50C74 19 113 17 126 47C155 35 177 66 153 105L152 133Q148 168 100 168Q52 168 48 133Z"
          fill="#fff4e4"
          strokeLinejoin="round"
          {...OUTLINE}
        />
        <path
          d="M57 75Q54 62 63 59M78 49Q84 34 96 36"
          stroke="#fffdf5"
          strokeWidth={5}
          strokeLinecap="round"
          strokeOpacity={0.85}
          fill="none"
        />
        <CloudFace eyesShut={eyesShut} happyEyes={mood === "happy" || pose === "pat"} sad={mood === "sad"} />
        <path d="M70 146l65-25" stroke={accent} strokeWidth={4} />
        <rect x={122} y={134} width={24} height={23} rx={6} fill={accent} />
        <path d="M128 140h12" stroke="#fff9ee" strokeWidth={2} />
        {heart ? (
          <path className="heart" d="M100 137C78 114 57 141 100 163C143 141 122 114 100 137" fill="#dc8c88" />
        ) : null}
        {pose === "water" ? (
          <g className="cup">
            <path d="M87 132h28l-3 27H90Z" fill="#bdd5d4" stroke="#6f9294" strokeWidth={2} />
            <path d="M115 137q15-1 9 12h-10" stroke="#6f9294" strokeWidth={3} fill="none" />
            <path
              className="steam"
              d="M96 125q-6-6 0-12M106 125q-6-6 0-12"
              stroke="#c5a98c"
              strokeWidth={2}
              strokeLinecap="round"
              fill="none"
            />
          </g>
        ) : null}
        {pose === "meal" ? (
          <g className="bowl">
            <path d="M77 142q23-15 46 0" fill="#fffdf5" />
            <path d="M76 143h48q-3 24-24 24t-24-24" fill="#e6b777" stroke="#aa865b" strokeWidth={2} />
            <path d="M115 118l-12 29M122 120l-13 29" stroke="#997351" strokeWidth={2} />
          </g>
        ) : null}
        {pose === "rest" || sleeping ? (
          <g className="pillow">
            <rect x={74} y={136} width={54} height={30} rx={12} fill="#b9b5d7" stroke="#9893b9" strokeWidth={2} />
            <path d="M82 144q18 13 37 0" stroke="#dcd8ed" strokeWidth={2} fill="none" />
          </g>
        ) : null}
        {sleeping ? (
          <g>
            <path d="M71 58q9-38 41-22l23 30q-34-13-64-8" fill="#b9b5d7" stroke="#9893b9" strokeWidth={2} />
            <circle cx={139} cy={69} r={7} fill="#fffdf5" />
          </g>
        ) : null}
        {pose === "pat" ? (
          <path
            className="pat-hand"
            d="M80 31l3-17q3-5 6 0l2 11 3-16q4-4 6 1l1 15 4-12q4-3 6 2l-1 14 8-7q6-1 4 5l-14 18H88Z"
            fill="#f0c9ae"
            stroke="#ad8e77"
            strokeWidth={2}
          />
        ) : null}
        {laptop ? (
          <g>
            <path d="M68 137h65l-4 32H72Z" fill="#bec9c9" stroke="#829596" strokeWidth={2} />
            <path d="M66 171h68" stroke="#829596" strokeWidth={3} strokeLinecap="round" />
            <path d="M96 153q4-6 8 0q-4 7-8 0" fill="#edf2ed" />
          </g>
        ) : null}
      </g>
      {sleeping ? (
        <text className="sleep-z" x={153} y={48} fontSize={20} fill="#aaa0c7">
          z
        </text>
      ) : null}
      {pose === "miss" ? <path className="sparkles" d="M40 62l3-7 3 7-3 7ZM158 91l3-7 3 7-3 7Z" fill="#dcb57d" /> : null}
    </svg>
  );
}
