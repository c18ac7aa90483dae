// The pet window's page (pet.html): the pet view and only its own code.
import "../styles.css";
import { inShell } from "../shell";
import { openStartPage } from "../shell/open-start-page";
import { startPetWindow } from "./start-pet-window";

if (inShell) startPetWindow();
else openStartPage();
