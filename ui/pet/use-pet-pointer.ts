// Press, drag and click on the pet: a press that moves more than 6 px starts dragging the window;
// one released before that is a click. A right click opens the pet's menu at the pointer.
import { useCallback, useRef, type MouseEvent, type PointerEvent } from "react";
import { petNative } from "./pet-native";

// A move of up to this many pixels (screen coordinates) still counts as a click.
export const CLICK_SLOP_PX = 6;
const PRIMARY = 0;

interface Press {
  x: number;
  y: number;
  started: boolean;
}

export interface PetPointerHandlers {
  onContextMenu(event: MouseEvent): void;
  onPointerDown(event: PointerEvent): void;
  onPointerMove(event: PointerEvent): void;
  onPointerCancel(): void;
  onPointerUp(event: PointerEvent): void;
}

export function usePetPointer(interactive: boolean, onClick: () => void): PetPointerHandlers {
  const press = useRef<Press | undefined>(undefined);
  const live = useRef({ interactive, onClick });
  live.current = { interactive, onClick };

  const onContextMenu = useCallback((event: MouseEvent) => {
    event.preventDefault();
    press.current = undefined;
    petNative.menu(event.clientX, event.clientY);
  }, []);

  const onPointerDown = useCallback((event: PointerEvent) => {
    if (event.button !== PRIMARY || !live.current.interactive) return;
    press.current = { x: event.screenX, y: event.screenY, started: false };
  }, []);

  const onPointerMove = useCallback((event: PointerEvent) => {
    const p = press.current;
    if (!p || p.started) return;
    if (Math.hypot(event.screenX - p.x, event.screenY - p.y) > CLICK_SLOP_PX) {
      p.started = true;
      petNative.startDragging();
    }
  }, []);

  const onPointerCancel = useCallback(() => {
    press.current = undefined;
  }, []);

  const onPointerUp = useCallback((event: PointerEvent) => {
    if (event.button !== PRIMARY) return;
    const p = press.current;
    press.current = undefined;
    if (p && !p.started) live.current.onClick();
  }, []);

  return { onContextMenu, onPointerDown, onPointerMove, onPointerCancel, onPointerUp };
}
