import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { versionDefine } from "./projectVersion";
import { resolve } from "node:path";

// The theme gallery: a page for screenshots and for developers, built apart
// from the shipped view so none of it lands in the embedded bundle.
export default defineConfig({
  root: resolve(import.meta.dirname, "view/gallery"),
  base: "./",
  plugins: [react()],
  define: versionDefine(),
  build: {
    outDir: resolve(import.meta.dirname, "build/gallery-dist"),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    rollupOptions: {
      input: resolve(import.meta.dirname, "view/gallery/gallery.html"),
    },
  },
});
