import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { PictureViewer } from "./PictureViewer";

export interface Picture {
  src: string;
  text: string;
}

interface Registry {
  register(element: HTMLElement, picture: Picture): () => void;
  open(element: HTMLElement): void;
}

const LightboxContext = createContext<Registry | null>(null);

/**
 * Collects every picture shown below it; a click on one opens the viewer, whose arrows step
 * through all of them in the order they stand on the page.
 */
export function EvalsLightbox({ children }: { children: ReactNode }) {
  const pictures = useRef(new Map<HTMLElement, Picture>());
  const [shown, setShown] = useState<{ list: Picture[]; index: number } | null>(null);

  const registry = useMemo<Registry>(
    () => ({
      register(element, picture) {
        pictures.current.set(element, picture);
        return () => pictures.current.delete(element);
      },
      open(element) {
        const elements = [...pictures.current.keys()].sort((a, b) =>
          a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1,
        );
        const index = elements.indexOf(element);
        if (index < 0) return;
        setShown({ list: elements.map((e) => pictures.current.get(e)!), index });
      },
    }),
    [],
  );

  const close = useCallback(() => setShown(null), []);
  const step = useCallback(
    (by: number) =>
      setShown((s) => (s ? { ...s, index: (s.index + by + s.list.length) % s.list.length } : s)),
    [],
  );

  return (
    <LightboxContext.Provider value={registry}>
      {children}
      {shown &&
        createPortal(
          <PictureViewer
            key={shown.index}
            picture={shown.list[shown.index]}
            position={[shown.index + 1, shown.list.length]}
            onStep={step}
            onClose={close}
          />,
          document.body,
        )}
    </LightboxContext.Provider>
  );
}

/** A picture: opens the viewer inside an `EvalsLightbox`, elsewhere a link to itself in a new window. */
export function EvalsPicture({ src, text, className }: { src: string; text: string; className?: string }) {
  const registry = useContext(LightboxContext);
  const ref = useRef<HTMLImageElement>(null);
  useEffect(() => {
    if (!registry || !ref.current) return;
    return registry.register(ref.current, { src, text });
  }, [registry, src, text]);
  const img = <img ref={ref} src={src} alt={text} className={className ?? "max-h-60 rounded border"} />;
  if (!registry) {
    return (
      <a href={src} target="_blank" rel="noopener noreferrer">
        {img}
      </a>
    );
  }
  return (
    <button
      type="button"
      className="cursor-zoom-in"
      title={text || undefined}
      onClick={() => ref.current && registry.open(ref.current)}
    >
      {img}
    </button>
  );
}
