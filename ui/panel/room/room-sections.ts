// Which tab of the shared room holds each section that the panel can be sent to.
export type RoomTab = "chat" | "pet" | "we";

export function tabOfSection(section: string): RoomTab {
  if (section === "days" || section === "we") return "we";
  if (section === "pet" || section === "games") return "pet";
  return "chat";
}

// A section the shell asked the panel to show; each request is a new object, so asking for the
// same section twice shows it twice.
export interface SectionRequest {
  section: string;
}
