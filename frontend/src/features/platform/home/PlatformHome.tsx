import { useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { useNavigate } from "react-router-dom";
import {
  clearSession,
  getPhone,
  getUserStatus,
  isLoggedIn,
  LazyRechargeModal,
  LightDialogs,
  LoginModal,
  useSessionVersion,
} from "@/shared/account";
import { paths } from "@/shared/paths";
import {
  DEFAULT_PLATFORM_CONFIG,
  isInAppPath,
  loadPlatformConfig,
  searchTools,
  shownSize,
  shownTools,
  type EditSelection,
  type PlatformConfig,
  type ShownTool,
  type ToolEntry,
} from "../config";
import { AccountButton, type MenuAction } from "./AccountMenu";
import { EditContext, type EditContextValue } from "./edit/EditContext";
import { DEFAULT_CARD_HEIGHT, useResizeDrag } from "./edit/useResizeDrag";
import { HomeHeader } from "./HomeHeader";
import { HomeMain } from "./HomeMain";
import { HomeSidebar } from "./HomeSidebar";
import { addMyTool, readMyTools, removeMyTool } from "./myTools";

export interface PlatformHomeProps {
  editMode?: boolean;
  configOverride?: PlatformConfig;
  onConfigChange?: (config: PlatformConfig) => void;
  selection?: EditSelection | null;
  onSelectionChange?: (selection: EditSelection | null) => void;
}

const MENU_PATHS: Partial<Record<MenuAction, string>> = {
  profile: paths.profile,
  settings: paths.settings,
  help: paths.help,
};

/** The platform's tool library at "/", and the console's canvas in edit mode. */
export default function PlatformHome(props: PlatformHomeProps) {
  const { editMode = false, configOverride, onConfigChange, selection = null, onSelectionChange } = props;
  const navigate = useNavigate();
  useSessionVersion();
  const loggedIn = isLoggedIn();
  const phone = getPhone();

  const [loaded, setLoaded] = useState<PlatformConfig>(DEFAULT_PLATFORM_CONFIG);
  const config = (editMode ? configOverride : undefined) ?? loaded;
  const [query, setQuery] = useState("");
  const [pinned, setPinned] = useState(readMyTools);
  const [addOpen, setAddOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [loginOpen, setLoginOpen] = useState(false);
  const [rechargeOpen, setRechargeOpen] = useState(false);
  const [balance, setBalance] = useState<string | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [hovered, setHovered] = useState<string | null>(null);

  useEffect(() => {
    if (editMode) return;
    let live = true;
    void loadPlatformConfig().then(({ config: next }) => {
      if (live) setLoaded(next);
    });
    return () => {
      live = false;
    };
  }, [editMode]);

  useEffect(() => {
    setBalance(null);
    if (!loggedIn) return;
    let live = true;
    getUserStatus().then(
      (status) => {
        const value = status?.balance;
        if (live) setBalance(typeof value === "number" || typeof value === "string" ? String(value) : null);
      },
      () => {
        if (live) setBalance(null);
      },
    );
    return () => {
      live = false;
    };
  }, [loggedIn, refresh]);

  const tools = useMemo(() => shownTools(config), [config]);
  const online = tools.filter((tool) => tool.status === "online");
  const myTools = online.filter((tool) => pinned.includes(tool.id));
  const addable = online.filter((tool) => !pinned.includes(tool.id));

  // Edits are computed from the configuration on display at the moment they happen.
  const shown = useRef(config);
  shown.current = config;
  function change(next: (current: PlatformConfig) => PlatformConfig) {
    if (editMode) onConfigChange?.(next(shown.current));
  }
  function changeTool(id: string, fields: Partial<ToolEntry>) {
    change((c) => ({ ...c, tools: c.tools.map((t) => (t && t.id === id ? { ...t, ...fields } : t)) }));
  }
  function select(next: EditSelection | null) {
    onSelectionChange?.(next);
  }

  const startDrag = useResizeDrag();
  function resizeBanner(event: MouseEvent) {
    select({ kind: "layout-banner" });
    const start = shownSize(config.layout.bannerHeight) ?? DEFAULT_PLATFORM_CONFIG.layout.bannerHeight;
    startDrag(event, start, (height) =>
      change((c) => ({ ...c, layout: { ...c.layout, bannerHeight: height } })),
    );
  }
  function resizeCard(event: MouseEvent, tool: ShownTool) {
    select({ kind: "tool", id: tool.id, field: "resize" });
    startDrag(event, shownSize(tool.cardHeight) ?? DEFAULT_CARD_HEIGHT, (height) =>
      changeTool(tool.id, { cardHeight: height }),
    );
  }

  function openTool(tool: ShownTool) {
    // Only an in-app path navigates; another origin or a script address does nothing.
    if (isInAppPath(tool.path)) navigate(tool.path);
  }
  function pin(tool: ShownTool) {
    addMyTool(tool.id);
    setPinned(readMyTools());
    setAddOpen(false);
  }
  function unpin(tool: ShownTool) {
    removeMyTool(tool.id);
    setPinned(readMyTools());
  }
  function menuAction(action: MenuAction) {
    setMenuOpen(false);
    const path = MENU_PATHS[action];
    if (path) navigate(path);
    else if (action === "login") setLoginOpen(true);
    else if (action === "logout") {
      void clearSession();
      setRefresh((n) => n + 1);
    }
  }

  const displayName = loggedIn ? (phone ? phone.slice(-4) : "用户") : "未登录";
  const avatar = loggedIn ? (phone ? phone.slice(-2) : "用") : "登";
  const edit: EditContextValue = { editMode, selection, select, hovered, setHovered };

  return (
    <EditContext.Provider value={edit}>
      {/* The home has no dark look: "light" keeps it, and its native fields, so under the dark class. */}
      <div
        className="light flex h-full min-h-0 flex-col bg-[#FAFAF8] text-[#18181B]"
        data-testid="platform-home"
      >
        <HomeHeader
          query={query}
          onQuery={setQuery}
          loggedIn={loggedIn}
          balance={balance}
          avatar={avatar}
          onLogin={() => setLoginOpen(true)}
          onRecharge={() => setRechargeOpen(true)}
          onToggleMenu={() => setMenuOpen((open) => !open)}
        />
        <div className="flex min-h-0 flex-1">
          <HomeSidebar
            width={config.layout.sidebarWidth}
            toolCount={tools.length}
            editMode={editMode}
            myTools={myTools}
            addable={addable}
            addOpen={addOpen}
            onOpenAdd={() => setAddOpen(true)}
            onPin={pin}
            onUnpin={unpin}
            onRowClick={(tool) =>
              editMode ? select({ kind: "tool", id: tool.id, field: "name" }) : openTool(tool)
            }
            account={
              <AccountButton
                loggedIn={loggedIn}
                avatar={avatar}
                displayName={displayName}
                menuOpen={menuOpen}
                onToggle={() => setMenuOpen((open) => !open)}
                onAction={menuAction}
              />
            }
          />
          <HomeMain
            config={config}
            tools={searchTools(tools, query)}
            editMode={editMode}
            onOpenTool={openTool}
            onResizeBanner={resizeBanner}
            onResizeCard={resizeCard}
          />
        </div>
      </div>
      <LightDialogs.Provider value={true}>
        <LoginModal
          open={loginOpen}
          onClose={() => setLoginOpen(false)}
          onLoggedIn={() => {
            setMenuOpen(false);
            setLoginOpen(false);
            setRefresh((n) => n + 1);
          }}
        />
        <LazyRechargeModal
          open={rechargeOpen}
          onClose={() => setRechargeOpen(false)}
          onSuccess={() => setRefresh((n) => n + 1)}
        />
      </LightDialogs.Provider>
    </EditContext.Provider>
  );
}
