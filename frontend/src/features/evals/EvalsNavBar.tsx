import type { ReactNode } from "react";
import { Link } from "react-router-dom";
import { paths } from "@/shared/paths";

const links: Array<[string, string]> = [
  ["Run", paths.evalsRun],
  ["Best of N", paths.evalsBestOfN],
  ["Input Compare", paths.evalsInputCompare],
  ["Prompt Reports", paths.evalsPromptReports],
  ["Agent Runs", paths.evalsAgentRuns],
  ["Sessions", paths.evalsSessions],
  ["Compare", paths.evalsCompare],
];

export function EvalsNavBar() {
  return (
    <nav className="flex items-center gap-3 border-b border-gray-200 bg-white px-4 py-2 text-sm">
      <Link to={paths.evals} className="font-semibold text-gray-900">
        Evals Home
      </Link>
      <span className="text-gray-300">|</span>
      {links.map(([label, to]) => (
        <Link key={to} to={to} className="text-blue-700 hover:underline">
          {label}
        </Link>
      ))}
      <Link to={paths.home} className="ml-auto text-gray-600 hover:underline">
        ← Back to app
      </Link>
    </nav>
  );
}

/** The fixed light frame every evaluation page sits in, whatever the app theme. */
export function EvalsPage({
  title,
  children,
  nav = true,
}: {
  title: string;
  children: ReactNode;
  nav?: boolean;
}) {
  return (
    <div className="min-h-screen bg-gray-50 text-gray-900" style={{ colorScheme: "light" }}>
      {nav && <EvalsNavBar />}
      <main className="mx-auto max-w-6xl p-4">
        <h1 className="mb-4 text-2xl font-bold">{title}</h1>
        {children}
      </main>
    </div>
  );
}

/** Shown while a page keeps asking a backend that does not answer. */
export function RetryNotice() {
  return <p className="mb-2 rounded bg-amber-50 p-2 text-amber-900">Backend unreachable — retrying…</p>;
}

/** Model-produced HTML: scripts run, but with no access to this origin, popups or navigation. */
export function SandboxedFrame({
  title,
  html,
  src,
  className,
}: {
  title: string;
  html?: string;
  src?: string;
  className?: string;
}) {
  return (
    <iframe
      title={title}
      sandbox="allow-scripts"
      srcDoc={html}
      src={html === undefined ? src : undefined}
      className={className ?? "h-[600px] w-full border-0 bg-white"}
      style={{ colorScheme: "light" }}
    />
  );
}
