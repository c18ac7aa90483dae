import { defineConfig } from "vite";

// Builds the injected bridge script (./injected.ts) as one self-contained classic script.
// It is not part of the app bundle (dist/): the native build embeds it and the shell adds it to
// each of its pages as a user script. Output directory: NOOKLING_BRIDGE_OUT.
export default defineConfig({
  root: import.meta.dirname,
  logLevel: "warn",
  build: {
    outDir: process.env.NOOKLING_BRIDGE_OUT ?? "../../build/bridge",
    emptyOutDir: false,
    minify: true,
    lib: {
      entry: "injected.ts",
      formats: ["iife"],
      name: "nooklingBridge",
      fileName: () => "injected-bridge.js",
    },
  },
});
