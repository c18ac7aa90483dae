// The composer's tools: the brush colours, the width, the eraser, undo and clear.
import { BrushColours, BrushWidths, type Brush, type StrokeColour, type StrokeWidth } from "./drawing-rules";

interface Props {
  brush: Brush;
  onColour: (colour: StrokeColour) => void;
  onWidth: (width: StrokeWidth) => void;
  onEraser: () => void;
  // Undo and clear: only while there are strokes and nothing is on its way.
  canChange: boolean;
  onUndo: () => void;
  onClear: () => void;
}

export function DrawingTools({ brush, onColour, onWidth, onEraser, canChange, onUndo, onClear }: Props) {
  const { colour, width, eraser } = brush;
  return (
    <div className="brushes" role="group" aria-label="画笔工具">
      {BrushColours.map((c) => (
        <button
          key={c}
          type="button"
          className="swatch"
          style={{ background: c }}
          aria-label={`画笔颜色 ${c}`}
          aria-pressed={!eraser && colour === c}
          onClick={() => onColour(c)}
        />
      ))}
      <select
        aria-label="画笔粗细"
        value={width}
        onChange={(event) => {
          const chosen = BrushWidths.find((w) => String(w.width) === event.target.value);
          if (chosen) onWidth(chosen.width);
        }}
      >
        {BrushWidths.map((w) => (
          <option key={w.width} value={w.width}>
            {w.label}
          </option>
        ))}
      </select>
      <button type="button" aria-pressed={eraser} onClick={onEraser}>
        橡皮
      </button>
      <button type="button" disabled={!canChange} onClick={onUndo}>
        撤销
      </button>
      <button type="button" disabled={!canChange} onClick={onClear}>
        清空
      </button>
    </div>
  );
}
