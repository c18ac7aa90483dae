// Drives the script bridge from inside a real page of the shell and reports every outcome to
// the test through the program command "report". The query says which window this is and which
// local port must stay unreachable.
const bridge = window.__nookling;
const query = new URLSearchParams(location.search);
const view = query.get("view");
const port = query.get("port");

const report = (step, value) => bridge.invoke("report", { step, value: value ?? null });
const outcome = async (promise) => {
  try {
    return { ok: true, value: await promise };
  } catch (error) {
    return { ok: false, error: typeof error === "string" ? error : String(error) };
  }
};
const violations = [];
document.addEventListener("securitypolicyviolation", (event) => violations.push(event.effectiveDirective));

async function panel() {
  await report("bridge", { installed: typeof bridge === "object", frozen: Object.isFrozen(bridge) });
  await report("invoke", await outcome(bridge.invoke("echo", { value: 42 })));
  await report("answer_later", await outcome(bridge.invoke("answer_later")));
  await report("unknown", await outcome(bridge.invoke("no_such_command")));
  await report("drop_reply", await outcome(bridge.invoke("drop_reply")));
  await report("version", await outcome(bridge.invoke("plugin:app|version")));
  await report("window_hide", await outcome(bridge.invoke("plugin:window|hide", { label: "panel" })));
  await report("updater", await outcome(bridge.invoke("plugin:updater|check")));
  await report("listen_bad_args", await outcome(bridge.invoke("plugin:event|listen", {})));
  await report("emit_reserved", await outcome(bridge.emit("snapshot", { forged: true })));
  await report("emit_to_reserved", await outcome(bridge.emitTo("manager", "control", { op: "native.toggle" })));
  await report("emit_bad_name", await outcome(bridge.emit("no spaces", 1)));

  // An event from the native side, sent from a worker thread once we listen.
  const ping = new Promise((resolve) => {
    bridge.listen("ping", resolve).then(() => report("listening"));
  });
  await report("event", await ping);

  // A page event to the other window, once it listens.
  await bridge.invoke("wait_for_pet");
  await report("emit_to_pet", await outcome(bridge.emitTo("pet", "note", { from: "panel" })));

  // Stopping: a later event no longer reaches the handler.
  let late = 0;
  const stop = await bridge.listen("late", () => late++);
  await stop();
  await bridge.invoke("emit_late");
  await report("after_unlisten", await outcome(bridge.invoke("echo", { value: late })));

  // Nothing outside the program's own origin is reachable.
  await report("fetch", await outcome(fetch(`http://127.0.0.1:${port}/data`).then((response) => response.status)));
  await report("violations", violations);
  location.href = `http://127.0.0.1:${port}/elsewhere`;
  await new Promise((resolve) => setTimeout(resolve, 300));
  await report("after_navigation", location.origin);
  await report("done", true);
}

async function pet() {
  await report("pet_version", await outcome(bridge.invoke("plugin:app|version")));
  await report("window_requests", await outcome(bridge.invoke("window_requests")));
  await bridge.listen("ping", () => report("pet_got_ping"));
  const note = new Promise((resolve) => {
    bridge.listen("note", resolve).then(() => report("pet_listening"));
  });
  await report("pet_note", await note);
  await report("pet_done", true);
}

(view === "pet" ? pet() : panel()).catch((error) => report("page_error", String(error)));
