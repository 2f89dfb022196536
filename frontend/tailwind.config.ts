import type { Config } from "tailwindcss";

export default {
  darkMode: "class",
  content: ["./index.html", "./console.html", "./src/**/*.{ts,tsx}"],
  theme: { extend: {} },
  plugins: [],
} satisfies Config;
