/** Stand-in for a page that is not built yet. */
export function PlaceholderPage({ title }: { title: string }) {
  return (
    <main className="flex h-full items-center justify-center bg-white text-zinc-700 dark:bg-zinc-950 dark:text-zinc-200">
      <h1 className="text-xl font-semibold">{title}</h1>
    </main>
  );
}
