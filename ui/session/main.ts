// The session window's page (session.html): the relay logic and nothing to render, so no
// rendering library is loaded. In a plain browser the start page decides what to show.
import { inShell } from "../shell";
import { openStartPage } from "../shell/open-start-page";
import { startSessionWindow } from "./start-session-window";

if (inShell) startSessionWindow();
else openStartPage();
