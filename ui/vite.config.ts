import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

// One module script, one style sheet and the images, written to ../dist, which the native
// build embeds. No code splitting: the pages' policy admits exactly one script.
export default defineConfig({
  root: import.meta.dirname,
  base: "/",
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: { output: { codeSplitting: false } },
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
