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
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  test: {
    environment: "jsdom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "pages-tests/**"],
    // Tests that import a whole view afresh take seconds on a machine shared by many builds;
    // nothing here asserts on time, so a generous limit only catches a real hang.
    testTimeout: 20_000,
  },
});
