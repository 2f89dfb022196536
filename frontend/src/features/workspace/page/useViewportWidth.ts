import { useEffect, useState } from "react";

/** The window's inner width in CSS pixels, followed on resize. */
export function useViewportWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const follow = () => setWidth(window.innerWidth);
    window.addEventListener("resize", follow);
    follow();
    return () => window.removeEventListener("resize", follow);
  }, []);
  return width;
}
