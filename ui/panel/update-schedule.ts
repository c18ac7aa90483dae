// When the update bar checks for updates by itself.
import type { UpdateController } from "./update-controller";

export const FIRST_CHECK_DELAY_MS = 2_500;
export const RECHECK_INTERVAL_MS = 21_600_000;

// The first check shortly after start and a check every six hours, each only while automatic
// mode is on. Returns the function that stops both.
export function startUpdateSchedule(controller: UpdateController): () => void {
  const checkIfAuto = () => {
    if (controller.auto) void controller.check();
  };
  const first = setTimeout(checkIfAuto, FIRST_CHECK_DELAY_MS);
  const recurring = setInterval(checkIfAuto, RECHECK_INTERVAL_MS);
  return () => {
    clearTimeout(first);
    clearInterval(recurring);
  };
}
