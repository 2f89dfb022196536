import type { AppState } from "../types";

export interface GeneratorTitle {
  title: string;
  icon: string;
  dot: string;
}

export function generatorTitle(appState: AppState): GeneratorTitle {
  return appState === "CODING"
    ? { title: "Coding...", icon: "/favicon/coding.png", dot: "#ef4444" }
    : { title: "Pictoloom", icon: "/favicon/main.png", dot: "#22c55e" };
}

const DEVELOPMENT_HOSTS = new Set(["localhost", "127.0.0.1", "0.0.0.0"]);

/**
 * A development server's tab gets a dot on its icon instead of a new title. Only pages served over
 * http(s) count: the program's own origin also has the host "localhost", and there the title and
 * icon must follow the phase.
 */
export function isDevelopmentHost(location: Pick<Location, "protocol" | "hostname">): boolean {
  return (
    (location.protocol === "http:" || location.protocol === "https:") &&
    DEVELOPMENT_HOSTS.has(location.hostname)
  );
}

/** The icon with a dot in its lower right corner, as a PNG data URL; null when it cannot be drawn. */
export function drawDottedIcon(image: HTMLImageElement, colour: string): string | null {
  const side = Math.max(image.naturalWidth || image.width, image.naturalHeight || image.height, 64);
  const canvas = document.createElement("canvas");
  canvas.width = side;
  canvas.height = side;
  const context = canvas.getContext("2d");
  if (!context) return null;
  const width = image.naturalWidth || image.width;
  const height = image.naturalHeight || image.height;
  context.drawImage(image, (side - width) / 2, (side - height) / 2, width, height);
  const radius = Math.max(10, Math.round(side * 0.3));
  const centre = side - radius - Math.round(side * 0.04);
  context.beginPath();
  context.arc(centre, centre, radius, 0, Math.PI * 2);
  context.fillStyle = colour;
  context.fill();
  context.lineWidth = Math.max(3, Math.round(side * 0.08));
  context.strokeStyle = "#ffffff";
  context.stroke();
  return canvas.toDataURL("image/png");
}
