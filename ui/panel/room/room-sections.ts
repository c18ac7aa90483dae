// Which tab of the shared room holds each section that the panel can be sent to.
export type RoomTab = "chat" | "pet" | "we";

export function tabOfSection(section: string): RoomTab {
  if (section === "days" || section === "we") return "we";
  if (section === "pet" || section === "games") return "pet";
  return "chat";
}
