import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import { GENERATED_DIR, SHARED_DIR, writeSharedTables } from "./tables/shared-tables.ts";

// The protocol's shared tables as typed modules (ui/tables/generated), written before anything
// imports them: the build, the dev server and the tests all load this file first.
writeSharedTables(SHARED_DIR, GENERATED_DIR);

// The update site this build trusts: the native build's settings when it runs the web build
// (NOOKLING_UPDATE_SITE names them), else the shared defaults both builds start from.
const updateSiteFile =
  process.env.NOOKLING_UPDATE_SITE ?? new URL("../config/shared/update-site.json", import.meta.url).pathname;
const updateSite: unknown = JSON.parse(readFileSync(updateSiteFile, "utf8"));

// One page per window, each loading one module script of its own (shared code goes into chunks
// that the script imports), written to ../dist, which the native build embeds: the start page
// (the panel and the developer pages), the pet window's page and the session window's page,
// which carries no rendering library.
export default defineConfig({
  root: import.meta.dirname,
  base: "/",
  define: { __NOOKLING_UPDATE_SITE__: JSON.stringify(updateSite) },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: {
        index: resolve(import.meta.dirname, "index.html"),
        pet: resolve(import.meta.dirname, "pet.html"),
        session: resolve(import.meta.dirname, "session.html"),
      },
    },
  },
  // The dev server may also read the tables the relay service shares (config/shared).
  server: {
    port: 1420,
    strictPort: true,
    host: "127.0.0.1",
    fs: { allow: [import.meta.dirname, resolve(import.meta.dirname, "../config/shared")] },
  },
  test: {
    environment: "jsdom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "pages-tests/**"],
    // Tests that import a whole view afresh take seconds on a machine shared by many builds;
    // nothing here asserts on time, so a generous limit only catches a real hang.
    testTimeout: 20_000,
  },
});
