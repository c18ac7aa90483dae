// A small W3C WebDriver client: the commands the end-to-end tests use, over Node's fetch.
// Errors from the driver are thrown with the driver's error code and message.

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const POLL_MS = 100;
const STILL_MS = 80;  // an element in the same place this long apart is taken to stand still
// No one command may take longer: a driver that lost its program must not hang the test.
const COMMAND_LIMIT_MS = 90_000;

export class WebDriverError extends Error {
  constructor(method, path, error, message) {
    super(`${method} ${path}: ${error}${message ? `: ${message}` : ""}`);
    this.error = error;
  }
}

export async function call(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(COMMAND_LIMIT_MS),
  });
  const reply = await response.json().catch(() => ({ value: { error: `HTTP ${response.status}` } }));
  const value = reply?.value;
  if (!response.ok || (value && typeof value === "object" && "error" in value && typeof value.error === "string")) {
    throw new WebDriverError(method, path, value?.error ?? `HTTP ${response.status}`, value?.message);
  }
  return value;
}

// The driver's answer once it has dropped a session (its program or page ended): no wait on that
// session can succeed any more.
export const SESSION_GONE = "invalid session id";

// Polls `probe` until it returns something other than undefined/false/null, or throws the last
// error (or a time-out naming `what`) after `timeoutMs`; a dropped session ends the wait at once.
export async function waitFor(what, probe, timeoutMs = 30_000) {
  const end = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const result = await probe();
      if (result !== undefined && result !== false && result !== null) return result;
      lastError = undefined;
    } catch (error) {
      if (error instanceof WebDriverError && error.error === SESSION_GONE) throw error;
      lastError = error;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${lastError ? ` (last error: ${lastError.message})` : ""}`);
    }
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  static async create(base, capabilities) {
    const value = await call(base, "POST", "/session", { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId, value.capabilities);
  }

  command(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  windowHandles() { return this.command("GET", "/window/handles"); }
  switchTo(handle) { return this.command("POST", "/window", { handle }); }
  url() { return this.command("GET", "/url"); }
  title() { return this.command("GET", "/title"); }

  // Runs a function body in the page; `args` are its arguments.
  execute(script, args = []) { return this.command("POST", "/execute/sync", { script, args }); }
  // The same for a body that ends by calling its last argument with the result.
  executeAsync(script, args = []) { return this.command("POST", "/execute/async", { script, args }); }

  async findAll(selector) {
    const found = await this.command("POST", "/elements", { using: "css selector", value: selector });
    return found.map((element) => element[ELEMENT_KEY]);
  }

  // The first element matching `selector`, waiting for it to appear.
  find(selector, timeoutMs) {
    return waitFor(`an element "${selector}"`, async () => (await this.findAll(selector))[0], timeoutMs);
  }

  // The first element matching `selector` whose visible text contains `text`.
  findByText(selector, text, timeoutMs) {
    return waitFor(`"${selector}" showing "${text}"`, async () => {
      for (const element of await this.findAll(selector)) {
        if ((await this.elementText(element)).includes(text)) return element;
      }
      return undefined;
    }, timeoutMs);
  }

  elementText(element) { return this.command("GET", `/element/${element}/text`); }
  // The element's text as the page lays it out, for elements the driver's own reading takes for
  // hidden and reads as empty (the pet window's badges, for one).
  layoutText(element) { return this.execute("return arguments[0].innerText;", [{ [ELEMENT_KEY]: element }]); }
  elementAttribute(element, name) { return this.command("GET", `/element/${element}/attribute/${name}`); }
  elementProperty(element, name) { return this.command("GET", `/element/${element}/property/${name}`); }
  elementEnabled(element) { return this.command("GET", `/element/${element}/enabled`); }
  // Clicks once the element stands still: a page that is still scrolling smoothly or moving its
  // cards would otherwise take the click somewhere else, as it would from a hurried user.
  async clickElement(element) {
    await this.standingStill(element);
    return this.command("POST", `/element/${element}/click`, {});
  }

  async standingStill(element) {
    let last = "";
    await waitFor("the element to stand still", async () => {
      const rect = await this.execute(
        "const r = arguments[0].getBoundingClientRect(); return [r.x, r.y, r.width, r.height].join();",
        [{ [ELEMENT_KEY]: element }],
      );
      const still = rect === last;
      last = rect;
      if (!still) await new Promise((resolve) => setTimeout(resolve, STILL_MS));
      return still;
    });
  }
  clearElement(element) { return this.command("POST", `/element/${element}/clear`, {}); }
  typeInto(element, text) { return this.command("POST", `/element/${element}/value`, { text }); }

  async click(selector) { await this.clickElement(await this.find(selector)); }

  // Clicks `selector` until `selectorAfter` shows, as a user clicks again when a passing
  // animation (a courier crossing the panel) took the first click.
  async clickUntil(selector, selectorAfter, attempts = 3) {
    for (let attempt = 1; ; attempt += 1) {
      const [target] = await this.findAll(selector);
      if (target) await this.clickElement(target);
      try {
        return await this.find(selectorAfter, 5_000);
      } catch (error) {
        if (attempt >= attempts) throw error;
      }
    }
  }
  async clickText(selector, text) { await this.clickElement(await this.findByText(selector, text)); }
  async type(selector, text) { await this.typeInto(await this.find(selector), text); }
  async text(selector) { return this.elementText(await this.find(selector)); }
  async value(selector) { return this.elementProperty(await this.find(selector), "value"); }

  // Waits until the text of `selector` satisfies `accept` (a string it must contain, or a test).
  // A time-out names what the elements last showed instead.
  async waitForText(selector, accept, timeoutMs) {
    const test = typeof accept === "string" ? (text) => text.includes(accept) : accept;
    let seen = [];
    try {
      return await waitFor(`"${selector}" to show ${typeof accept === "string" ? `"${accept}"` : "the expected text"}`, async () => {
        seen = [];
        for (const element of await this.findAll(selector)) {
          const text = await this.elementText(element);
          if (test(text)) return text;
          seen.push(text);
        }
        return undefined;
      }, timeoutMs);
    } catch (error) {
      if (seen.length > 0) error.message += ` (it showed ${JSON.stringify(seen.slice(0, 5))})`;
      throw error;
    }
  }

  elementRect(element) { return this.command("GET", `/element/${element}/rect`); }
  scrollIntoView(element) {
    return this.execute("arguments[0].scrollIntoView({ block: 'center' });", [{ [ELEMENT_KEY]: element }]);
  }

  // A mouse stroke with the left button held, through `points`: [x, y] offsets from the centre
  // of `element`, which is first scrolled to the middle of the view.
  async drag(element, points) {
    await this.scrollIntoView(element);
    const origin = { [ELEMENT_KEY]: element };
    const move = (duration, [x, y]) => ({ type: "pointerMove", duration, origin, x: Math.round(x), y: Math.round(y) });
    const [first, ...rest] = points;
    const actions = [move(0, first), { type: "pointerDown", button: 0 }, ...rest.map((point) => move(20, point)), { type: "pointerUp", button: 0 }];
    await this.command("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
    });
    await this.command("DELETE", "/actions");
  }

  // Waits for the page's next two frames, so that what it just changed has been painted; a
  // hidden or covered window draws no frames, hence the time limit. A one-pixel mark is painted
  // and taken away again on the way: the engine takes a screenshot at the page's next
  // presentation, and a page whose figures stand still (or are scrolled away) may present
  // nothing for a long time.
  painted() {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[0];
        const mark = document.createElement("div");
        mark.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;background:rgba(0,0,0,0.02);pointer-events:none;z-index:2147483647";
        document.documentElement.appendChild(mark);
        let finished = false;
        const finish = () => {
          if (finished) return;
          finished = true;
          mark.remove();
          done();
        };
        setTimeout(finish, 1000);
        requestAnimationFrame(() => requestAnimationFrame(finish));`,
      args: [],
    });
  }

  async screenshot() {
    await this.painted();
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }

  // One element as the page draws it (PNG).
  async elementScreenshot(element) {
    await this.painted();
    return Buffer.from(await this.command("GET", `/element/${element}/screenshot`), "base64");
  }

  delete() { return this.command("DELETE", ""); }
}
