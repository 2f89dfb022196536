#pragma once

#include <memory>

#include "lib/access/Command.h"
#include "lib/access/WindowFacts.h"

namespace orvane::access {

// The window group. Every command takes {"label": "<window>"} (optional: the caller's window).
// Answers: title → "text"; inner_/outer_position → {"x","y"}; inner_/outer_size → {"width","height"};
// scale_factor → number; theme → "light" | "dark"; is_* → bool; get_all_windows → ["main", …];
// current_monitor, primary_monitor → monitor | null; available_monitors → [monitor];
// monitor_from_point {"x","y"} → the monitor holding that point | null; cursor_position → {"x","y"};
// internal_toggle_maximize → null. A monitor is {"name","position","size","workArea":
// {"position","size"},"scaleFactor"}. activity_name and scene_identifier belong to mobile systems
// and fail here. Every other window command is unknown to this handler.
class WindowCommands final : public CommandHandler {
public:
    explicit WindowCommands(std::shared_ptr<WindowFacts> facts) : m_facts(std::move(facts)) {}
    std::optional<CommandResult> handle(const Call& call) override;

private:
    std::shared_ptr<WindowFacts> m_facts;
};

// The webview group: get_all_webviews → [{"label","windowLabel"}]; webview_position
// {"label"?} → {"x","y"}; webview_size {"label"?} → {"width","height"};
// internal_toggle_devtools {"label"?} → null.
class WebviewCommands final : public CommandHandler {
public:
    explicit WebviewCommands(std::shared_ptr<WindowFacts> facts) : m_facts(std::move(facts)) {}
    std::optional<CommandResult> handle(const Call& call) override;

private:
    std::shared_ptr<WindowFacts> m_facts;
};

Json to_json(const PixelSize& size);
Json to_json(const PixelPosition& position);
Json to_json(const MonitorInfo& monitor);

}  // namespace orvane::access
