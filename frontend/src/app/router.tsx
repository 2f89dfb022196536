import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { Route, Routes } from "react-router-dom";
import PlatformHome from "@/features/platform/home/PlatformHome";
import { paths } from "@/shared/paths";

// The platform home is the start page and ships with the first script; other pages load on demand.
const GeneratorPage = lazy(() => import("@/features/workspace/GeneratorPage"));
const SettingsPage = lazy(() => import("@/features/workspace/SettingsPage"));
const ProfilePage = lazy(() => import("@/features/platform/profile/ProfilePage"));
const HelpPage = lazy(() => import("@/features/platform/help/HelpPage"));
const evals = (name: keyof typeof import("@/features/evals/EvalsPages")) =>
  lazy(() => import("@/features/evals/EvalsPages").then((m) => ({ default: m[name] })));

const routes: Array<[string, ComponentType | LazyExoticComponent<ComponentType>]> = [
  [paths.home, PlatformHome],
  [paths.generator, GeneratorPage],
  [paths.settings, SettingsPage],
  [paths.profile, ProfilePage],
  [paths.help, HelpPage],
  [paths.evals, evals("EvalsHomePage")],
  [paths.evalsRun, evals("RunEvalsPage")],
  [paths.evalsBestOfN, evals("BestOfNPage")],
  [paths.evalsInputCompare, evals("InputComparePage")],
  [paths.evalsPromptReports, evals("PromptReportsPage")],
  [paths.evalsAgentRuns, evals("AgentRunsPage")],
  [paths.evalsSessions, evals("EvalSessionsPage")],
  [paths.evalsCompare, evals("CompareSessionsPage")],
];

export { routerFuture } from "@/shared/lib/routerFuture";

export function AppRoutes() {
  return (
    <Suspense fallback={null}>
      <Routes>
        {routes.map(([path, Page]) => (
          <Route key={path} path={path} element={<Page />} />
        ))}
        {/* A path that matches no route shows nothing but the toast area. */}
        <Route path="*" element={null} />
      </Routes>
    </Suspense>
  );
}
