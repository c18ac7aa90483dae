// The program's windows seen from the X server, as a user's desktop sees them: found by their
// role and process, clicked and keyed with xdotool, photographed with ImageMagick's import.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

async function output(program, args) {
  return (await run(program, args)).stdout;
}

// The top-level window with that role (the program's window label) of process `pid`, or undefined.
export async function windowOf(role, pid) {
  const tree = await output("xwininfo", ["-root", "-children"]);
  for (const [, id] of tree.matchAll(/^\s+(0x[0-9a-f]+)\s/gm)) {
    const props = await output("xprop", ["-id", id, "WM_WINDOW_ROLE", "_NET_WM_PID"]).catch(() => "");
    if (props.includes(`WM_WINDOW_ROLE(STRING) = "${role}"`) && props.includes(`_NET_WM_PID(CARDINAL) = ${pid}\n`)) return id;
  }
  return undefined;
}

export async function isViewable(id) {
  return (await output("xwininfo", ["-id", id])).includes("Map State: IsViewable");
}

// Where the window is on the screen and how big it is.
export async function geometry(id) {
  const info = await output("xwininfo", ["-id", id]);
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: number("Absolute upper-left X"), y: number("Absolute upper-left Y"), width: number("Width"), height: number("Height") };
}

// Every viewable top-level window on the screen (popup menus carry no process id).
export async function viewableWindows() {
  const tree = await output("xwininfo", ["-root", "-children"]);
  const found = [];
  for (const [, id] of tree.matchAll(/^\s+(0x[0-9a-f]+)\s/gm)) {
    if (await isViewable(id).catch(() => false)) found.push(id);
  }
  return found;
}

// Clicks mouse button `button` at (x, y) inside window `id`.
export async function clickIn(id, x, y, button = 1) {
  await run("xdotool", ["mousemove", "--window", id, String(x), String(y), "click", String(button)]);
}

export async function moveWindow(id, x, y) {
  await run("xdotool", ["windowmove", "--sync", id, String(x), String(y)]);
}

// Puts the window above every other, as a click on it does under a window manager.
export async function raiseWindow(id) {
  await run("xdotool", ["windowraise", id]);
}

export async function keyIn(id, keys) {
  await run("xdotool", ["windowfocus", "--sync", id]);
  await pressKeys(keys);
}

// Keys to whatever holds the keyboard now.
export async function pressKeys(keys) {
  await run("xdotool", ["key", "--clearmodifiers", keys]);
}

// The window as the screen shows it, written to `file` (PNG).
export async function photograph(id, file) {
  await run("import", ["-window", id, file]);
}

// How many distinct colours a picture holds: a page drawn with text and pictures has thousands,
// a window not drawn yet (blank, or only its menu bar) a few hundred at most.
export async function colourCount(file) {
  return Number.parseInt(await output("identify", ["-format", "%k", file]), 10);
}

// How many pixels of a picture are far from any grey (their strongest and weakest channels
// more than 80 of 255 apart): text and its anti-aliasing have none, a colour emoji has many.
export async function colouredPixels(file) {
  const fx = "max(r,max(g,b))-min(r,min(g,b))>80/255";
  return Number.parseFloat(await output("convert", [file, "-fx", fx, "-format", "%[fx:mean*w*h]", "info:"]));
}

// How many pixels differ between two pictures of the same size (ImageMagick's AE metric), alpha
// included; with `fuzz` ("10%") only those whose colours are further apart than that.
export async function differingPixels(fileA, fileB, fuzz = "0%") {
  try {
    const { stderr } = await run("compare", ["-metric", "AE", "-fuzz", fuzz, fileA, fileB, "null:"]);
    return Number.parseFloat(stderr);
  } catch (error) {
    // compare ends with status 1 when the pictures differ; the count is still on stderr.
    if (error.code === 1) return Number.parseFloat(error.stderr);
    throw error;
  }
}
