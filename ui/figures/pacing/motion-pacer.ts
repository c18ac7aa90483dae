// Paces a page's endless idle loops (breathing, blinking, the cat's breath) so that the engine
// draws only when the picture visibly changes, instead of every display frame: each loop stays
// the style sheet's own CSS animation, paused and off the document's timeline, and is moved to
// the current moment at the times `pictureTimes` gives, so its keyframes, durations and easing
// are the declared ones and it keeps its phase. While a gesture plays (an element marked
// data-motion="full", or any animation that ends) every loop runs freely at the display's rate.
// A loop whose figure is scrolled out of view is not drawn; nothing is drawn while the page is
// hidden or the shell says nobody can see it. A figure that joins the page moves in step with
// the figures already there, so that they share their pictures.
import { keyframeTrack, type Keyframe } from "./keyframe-track";
import { reachKey, reachOf } from "./figure-reach";
import { loopPlan, MIN_PICTURE_MS, type LoopPlan } from "./picture-times";
import { readStyleKeyframes } from "./style-keyframes";
import { parseEasing } from "./timing-functions";

/** Marks an element whose motion must play at full rate while it is in the page. */
export const FULL_MOTION_SELECTOR = '[data-motion="full"]';

interface Paced {
  animation: CSSAnimation;
  target: Element;
  figure: Element;
  origin: number;
  durationMs: number;
  plan?: LoopPlan;
}

export interface MotionPacer {
  /** The shell's word on whether anybody can see this window's motion. */
  setHeld(held: boolean): void;
  stop(): void;
}

function isCssAnimation(animation: Animation): animation is CSSAnimation {
  return "animationName" in animation;
}

function durationOf(animation: Animation): number {
  const duration = animation.effect?.getComputedTiming().duration;
  return typeof duration === "number" ? duration : Number.NaN;
}

function isEndless(animation: Animation): boolean {
  return animation.effect?.getComputedTiming().iterations === Infinity;
}

// Moves an animation to another timeline, or off any (null); engines without the setter keep it
// where it is, which only costs them the display clock's ticks.
function setTimeline(animation: Animation, timeline: AnimationTimeline | null) {
  try {
    if (animation.timeline !== timeline) animation.timeline = timeline;
  } catch {
    // read-only here
  }
}

function targetOf(animation: Animation): Element | undefined {
  const effect = animation.effect as KeyframeEffect | null;
  return effect?.target ?? undefined;
}

export function startMotionPacer(doc: Document = document): MotionPacer {
  const view = doc.defaultView;
  if (!view || typeof doc.getAnimations !== "function") return { setHeld() {}, stop() {} };

  const paced = new Map<CSSAnimation, Paced>();
  const planCache = new Map<string, LoopPlan>();
  let styleKeyframes: Map<string, Keyframe[]> | undefined;
  const hiddenFigures = new WeakSet<Element>();
  const shownFigures = new WeakSet<Element>();
  let full = false;
  let held = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let rescanQueued = false;
  let stopped = false;

  // The timeline's own time stands still between frames; the page's clock is the same one, read live.
  const now = () => view.performance.now();

  const keyframesOf = (name: string): Keyframe[] | undefined => {
    styleKeyframes ??= readStyleKeyframes(doc);
    return styleKeyframes.get(name);
  };

  const plan = (entry: Paced): LoopPlan | undefined => {
    const keyframes = keyframesOf(entry.animation.animationName);
    if (!keyframes) return undefined;
    const style = view.getComputedStyle(entry.target);
    const names = style.animationName.split(",").map((n) => n.trim());
    const easings = style.animationTimingFunction.split(/,(?![^(]*\))/).map((e) => e.trim());
    const easingText = easings[Math.max(0, names.indexOf(entry.animation.animationName))] ?? "ease";
    const reach = reachOf(entry.target, view);
    const key = [
      entry.animation.animationName,
      entry.durationMs,
      easingText,
      reachKey(reach),
    ].join("|");
    let found = planCache.get(key);
    if (!found) {
      found = loopPlan(keyframeTrack(keyframes, parseEasing(easingText)), entry.durationMs, reach);
      planCache.set(key, found);
    }
    return found;
  };

  const visible = (entry: Paced) => !hiddenFigures.has(entry.figure);
  const drawing = () => !full && !held && doc.visibilityState !== "hidden";

  const figures =
    typeof view.IntersectionObserver === "function"
      ? new view.IntersectionObserver((entries) => {
          let shown = false;
          for (const entry of entries) {
            if (entry.isIntersecting) {
              shown ||= hiddenFigures.has(entry.target);
              hiddenFigures.delete(entry.target);
            } else hiddenFigures.add(entry.target);
          }
          if (shown) draw(now());
        })
      : undefined;

  function clearTimer() {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  }

  // Every visible loop was drawn at `drawn`: the next picture is due when the first of them has
  // moved a step from there. Loops are always drawn together, so a page of several figures asks
  // for about as many pictures as its busiest loop, not for the sum of them.
  function schedule(drawn: number) {
    clearTimer();
    if (stopped || !drawing()) return;
    let next = Infinity;
    for (const entry of paced.values()) {
      if (!visible(entry) || !entry.plan) continue;
      const local = entry.plan.nextPictureAfter(drawn - entry.origin);
      if (local !== undefined) next = Math.min(next, entry.origin + local);
    }
    if (next === Infinity) return;
    timer = setTimeout(() => draw(next), Math.max(0, next - now()));
  }

  // Moves every visible loop to `planned` (the moment its picture was due, unless the timer came
  // so late that the present is a better picture) and asks for the next.
  function draw(planned: number) {
    // Called by the timer or by a change: either way one chain of pictures goes on from here.
    clearTimer();
    if (stopped || !drawing()) return;
    const at = now();
    const moment = at - planned < MIN_PICTURE_MS ? planned : at;
    for (const entry of paced.values()) {
      if (visible(entry)) entry.animation.currentTime = moment - entry.origin;
    }
    schedule(moment);
  }

  // A figure that joins the page takes the phase of the same loop already playing there (another
  // figure's breath or blink), so that the two move at the same moments and share their pictures.
  // It has not been drawn yet, so nobody sees it start part-way through its cycle. A figure already
  // shown that changes pose starts its loop where the style sheet does, without a jump.
  function keepInStep(entry: Paced) {
    if (shownFigures.has(entry.figure)) return;
    for (const other of paced.values()) {
      if (other === entry || other.animation.animationName !== entry.animation.animationName) continue;
      if (other.durationMs !== entry.durationMs || !(entry.durationMs > 0)) continue;
      entry.origin = other.origin + Math.floor((entry.origin - other.origin) / entry.durationMs) * entry.durationMs;
      if (entry.animation.playState === "running") entry.animation.currentTime = now() - entry.origin;
      return;
    }
  }

  function release(entry: Paced) {
    // Back to free running, in phase: the engine takes over from where the loop would be.
    setTimeline(entry.animation, doc.timeline);
    entry.animation.currentTime = now() - entry.origin;
    entry.animation.play();
  }

  function hold(entry: Paced) {
    if (entry.animation.startTime !== null) entry.origin = Number(entry.animation.startTime);
    entry.animation.pause();
    // Off the document's timeline, a moved loop is a plain style change: on the timeline every
    // move also wakes the engine's display clock, which then ticks each display frame for about
    // half a second, so a picture every few hundred milliseconds kept it ticking for good.
    setTimeline(entry.animation, null);
  }

  // A loop we took off the timeline may no longer be listed by the document (engines list the
  // animations of their timelines): it is still ours while the style sheet still plays it.
  function stillPlayed(entry: Paced): boolean {
    if (entry.animation.timeline !== null || entry.animation.playState === "idle" || !entry.target.isConnected) return false;
    const names = view!.getComputedStyle(entry.target).animationName.split(",").map((name) => name.trim());
    return names.includes(entry.animation.animationName);
  }

  function rescan() {
    rescanQueued = false;
    if (stopped) return;
    const animations = doc.getAnimations();
    full =
      doc.querySelector(FULL_MOTION_SELECTOR) !== null ||
      animations.some((a) => a.playState === "running" && !isEndless(a) && !paced.has(a as CSSAnimation));
    const seen = new Set<CSSAnimation>();
    const fresh: Paced[] = [];
    for (const animation of animations) {
      if (!isCssAnimation(animation) || !isEndless(animation)) continue;
      const target = targetOf(animation);
      if (!target) continue;
      seen.add(animation);
      const durationMs = durationOf(animation);
      const known = paced.get(animation);
      if (!known || known.durationMs !== durationMs || known.target !== target) {
        const origin = known?.origin ?? (animation.startTime !== null ? Number(animation.startTime) : now() - Number(animation.currentTime ?? 0));
        const figure = target.closest(".pet-art") ?? target;
        const entry: Paced = { animation, target, figure, origin, durationMs };
        entry.plan = plan(entry);
        paced.set(animation, entry);
        if (!known) fresh.push(entry);
        figures?.observe(figure);
      }
    }
    for (const [animation, entry] of paced) {
      if (seen.has(animation) || stillPlayed(entry)) continue;
      paced.delete(animation);
      if (![...paced.values()].some((other) => other.figure === entry.figure)) figures?.unobserve(entry.figure);
    }
    for (const entry of paced.values()) {
      const running = entry.animation.playState === "running";
      if (full && !running) release(entry);
      if (!full && running) hold(entry);
    }
    for (const entry of fresh) keepInStep(entry);
    for (const entry of fresh) shownFigures.add(entry.figure);
    if (full) clearTimer();
    else draw(now());
  }

  function queueRescan() {
    if (rescanQueued || stopped) return;
    rescanQueued = true;
    queueMicrotask(rescan);
  }

  const onVisibility = () => (doc.visibilityState === "hidden" ? clearTimer() : draw(now()));
  const events = ["animationstart", "animationend", "animationcancel"] as const;
  for (const name of events) doc.addEventListener(name, queueRescan, true);
  doc.addEventListener("visibilitychange", onVisibility);
  const mutations = new view.MutationObserver(queueRescan);
  mutations.observe(doc.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ["class", "data-motion"] });
  queueRescan();

  return {
    setHeld(next) {
      if (held === next) return;
      held = next;
      if (held) clearTimer();
      else draw(now());
    },
    stop() {
      stopped = true;
      clearTimer();
      mutations.disconnect();
      figures?.disconnect();
      for (const name of events) doc.removeEventListener(name, queueRescan, true);
      doc.removeEventListener("visibilitychange", onVisibility);
      for (const entry of paced.values()) release(entry);
      paced.clear();
    },
  };
}
