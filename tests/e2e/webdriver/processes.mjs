// A program's processes as /proc shows them: its process tree, liveness and CPU time.
import { execFile } from "node:child_process";
import { readdir, readFile } from "node:fs/promises";
import { promisify } from "node:util";

// The program and every process under it (web, network and GPU processes), with their names.
export async function processTree(root) {
  const children = new Map();
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    if (!stat) continue;
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const found = [];
  const visit = async (pid) => {
    const name = (await readFile(`/proc/${pid}/comm`, "utf8").catch(() => "?")).trim();
    found.push({ pid, name });
    for (const child of children.get(pid) ?? []) await visit(child);
  };
  await visit(root);
  return found;
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

const TICKS_PER_SECOND = Number((await promisify(execFile)("getconf", ["CLK_TCK"])).stdout.trim());

export async function cpuSeconds(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => "");
  if (!stat) return 0;
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;  // utime + stime
}

// CPU use of each process of `root` over `run()`, as a share of one core.
export async function cpuDuring(root, run) {
  const processes = await processTree(root);
  const before = await Promise.all(processes.map(({ pid }) => cpuSeconds(pid)));
  const start = performance.now();
  await run();
  const wall = (performance.now() - start) / 1000;
  const after = await Promise.all(processes.map(({ pid }) => cpuSeconds(pid)));
  return processes.map(({ pid, name }, i) => ({ pid, name, percent: ((after[i] - before[i]) / wall) * 100, wall }));
}
