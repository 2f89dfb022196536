import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { CAROUSEL_INTERVAL_MS, CAROUSEL_SLIDES, TILE_COLORS, type CarouselSlide } from "./carouselSlides";

const ACCENT = "#5B3DF5";

/*
 * The carousel lays itself out by its own width, which the window, the desktop's text scale and
 * the sidebar's configured width all change. From 1024 px it is the drawn layout: the slide and a
 * 296 px column of side cards. Narrower, the side cards move under the slide, three in a row with
 * their texts stacked, or one per row below 600 px; the picture half gives up width to the text
 * half, whose longest title line needs about 324 px, and the description is no longer cut to two lines.
 */

/** Three fixed slides that advance every five seconds; nothing in edit mode. */
export function ProductCarousel({ editMode = false }: { editMode?: boolean }) {
  if (editMode) return null;
  return <Carousel />;
}

function Carousel() {
  const navigate = useNavigate();
  const [current, setCurrent] = useState(0);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  // A choice made under the pointer must not start the timer, or the slide changes under the click.
  const pointerInside = useRef(false);

  const stop = useCallback(() => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
  }, []);
  const start = useCallback(() => {
    stop();
    timer.current = setInterval(
      () => setCurrent((i) => (i + 1) % CAROUSEL_SLIDES.length),
      CAROUSEL_INTERVAL_MS,
    );
  }, [stop]);

  useEffect(() => {
    start();
    return stop;
  }, [start, stop]);

  function show(index: number) {
    setCurrent(index);
    if (!pointerInside.current) start();
  }

  function open(slide: CarouselSlide) {
    if (slide.href.startsWith("/")) navigate(slide.href);
    // Outside addresses are asked for as a new window; the desktop shell opens them in the browser.
    else window.open(slide.href, "_blank", "noopener,noreferrer");
  }

  const slide = CAROUSEL_SLIDES[current];
  return (
    // The box the carousel's widths are read from: the main column's, whatever sets it.
    <div className="mt-8 [container-type:inline-size]">
      <section
        aria-label="产品轮播"
        className={`flex overflow-hidden rounded-2xl border border-[#E8E8E3] bg-white cq-below-1024:flex-col`}
        onMouseEnter={() => {
          pointerInside.current = true;
          stop();
        }}
        onMouseLeave={() => {
          pointerInside.current = false;
          start();
        }}
      >
        <div className="flex min-w-0 flex-1" data-slide={current + 1}>
          <div
            className={`flex w-[42%] max-w-[calc(100%-324px)] shrink-0 items-center justify-center p-6 cq-below-1024:p-4`}
            style={{ background: slide.visual }}
          >
            <div className="h-[216px] w-[78%] max-w-[300px] overflow-hidden rounded-lg bg-white shadow-sm">
              <div className="h-[52px]" style={{ background: slide.bar }} />
              <div className="space-y-2 p-4">
                <div className="h-2 w-3/4 rounded bg-zinc-200" />
                <div className="h-2 w-1/2 rounded bg-zinc-200" />
                <div className="mt-3 flex h-16 items-center justify-center rounded border border-dashed border-zinc-300 text-xs text-zinc-500">
                  {slide.block}
                </div>
              </div>
            </div>
          </div>
          <div className={`flex min-w-0 flex-1 flex-col p-7 cq-below-1024:p-5`}>
            <p className="text-[11px] font-semibold tracking-[0.2em]" style={{ color: ACCENT }}>
              {slide.tag}
            </p>
            <h2 className="mt-3 text-2xl font-bold leading-snug text-[#18181B]">
              {slide.h}
              <br />
              <span style={{ color: ACCENT }}>{slide.highlight}</span>
            </h2>
            <p className={`mt-3 line-clamp-2 text-sm leading-6 text-[#71717A] cq-below-1024:line-clamp-none`}>
              {slide.d}
            </p>
            <ul className="mt-3 flex flex-wrap gap-2">
              {slide.feats.map((feat) => (
                <li key={feat} className="rounded bg-[#F4F2FF] px-2 py-0.5 text-xs" style={{ color: ACCENT }}>
                  {feat}
                </li>
              ))}
            </ul>
            <div className="mt-auto flex flex-wrap items-center gap-x-4 gap-y-2 pt-5">
              <button
                type="button"
                onClick={() => open(slide)}
                className="shrink-0 whitespace-nowrap rounded-lg bg-[#18181B] px-4 py-2 text-sm font-medium text-white hover:bg-[#5B3DF5]"
              >
                {slide.cta}
              </button>
              <span className="text-xs text-[#A1A1AA]">{slide.price}</span>
            </div>
          </div>
        </div>
        <div
          className={`flex w-[296px] shrink-0 flex-col justify-center gap-3 border-l border-[#E8E8E3] p-4 cq-below-1024:grid cq-below-1024:w-auto cq-below-1024:justify-stretch cq-below-1024:gap-2 cq-below-1024:border-l-0 cq-below-1024:border-t cq-below-1024:p-3 cq-600-to-1024:grid-cols-3`}
        >
          {CAROUSEL_SLIDES.map((item, index) => {
            const isCurrent = index === current;
            return (
              <div
                key={item.sub}
                role="button"
                tabIndex={0}
                aria-pressed={isCurrent}
                aria-label={item.name}
                onClick={() => show(index)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    show(index);
                  }
                }}
                className={`flex h-[72px] min-w-0 cursor-pointer items-center gap-3 rounded-xl border bg-white px-3 cq-600-to-1024:h-auto cq-600-to-1024:flex-wrap cq-600-to-1024:gap-y-2 cq-600-to-1024:py-3`}
                style={{ borderColor: isCurrent ? ACCENT : "#E8E8E3" }}
              >
                <span
                  className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg text-sm font-bold text-white"
                  style={{ background: TILE_COLORS[item.tile] }}
                >
                  {item.logo}
                </span>
                <span className={`min-w-0 flex-1 cq-600-to-1024:order-last cq-600-to-1024:basis-full`}>
                  <span
                    className="block truncate text-sm font-bold"
                    style={{ color: isCurrent ? ACCENT : "#18181B" }}
                  >
                    {item.name}
                  </span>
                  <span className="block text-[10px] tracking-[0.15em] text-[#A1A1AA]">{item.sub}</span>
                </span>
                {/* Nearer the name than the other gaps: the longest name needs the room. */}
                <span
                  className={`cq-from-1024:-ml-2 cq-600-to-1024:ml-auto flex items-center gap-1 whitespace-nowrap text-[11px] text-[#15803D]`}
                >
                  <span className="h-1.5 w-1.5 rounded-full bg-[#16A34A]" />
                  已上架
                </span>
              </div>
            );
          })}
        </div>
      </section>
    </div>
  );
}
