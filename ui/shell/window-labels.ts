// The program's three windows by label; each window's start page carries its label as `view`.
export const WindowLabels = {
  manager: "manager",
  panel: "panel",
  pet: "pet",
} as const;
