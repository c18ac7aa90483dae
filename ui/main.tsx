import "./styles.css";
import { ViewRouter } from "./view-router";

// The web entry: every window loads this page; the `view` query picks what it becomes.
ViewRouter();
