#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "app/GObjectPtr.h"

namespace orvane::app {

// A bar at the bottom of the window that tells the user what became of a download, of an
// outside link or of the page itself; a newer notice replaces the one shown.
class NoticeBar {
public:
    NoticeBar();
    ~NoticeBar();
    NoticeBar(const NoticeBar&) = delete;
    NoticeBar& operator=(const NoticeBar&) = delete;

    GtkWidget* widget() const { return m_bar.get(); }

    // "已保存 {name}" with a button that opens `folder`.
    void show_saved(const std::string& name, const std::string& folder);
    // "下载失败，{name} 未能保存".
    void show_failed(const std::string& name);
    // "打开文件夹失败，{folder} 未能打开": the desktop did not open the folder.
    void show_open_failed(const std::string& folder);
    // Hands a checked web address to the desktop's browser; when the desktop cannot, the bar
    // says so with the address to copy.
    void open_link(const std::string& address);
    // The address as selectable text after the notice; it stays until closed or replaced, so
    // the user has the time to copy it.
    void show_link_not_opened(const std::string& address);
    // An error said in `text` alone.
    void show_error(const std::string& text);
    // The page's web process ended and the interface was loaded again.
    void show_page_reloaded();
    // The page keeps ending and is left as it is: the notice stays, with a button that calls
    // `reload`.
    void show_page_stopped(std::function<void()> reload);
    void hide();

    // The NoticeBar that belongs to a view's window, if any.
    static void attach_to(GObject* owner, NoticeBar* bar);
    static NoticeBar* of(GObject* owner);

private:
    enum class Lasting { Briefly, UntilClosed };
    // `reload`, when given, is what the reload button does; without it the button is hidden.
    void show(GtkMessageType type, const std::string& text, const std::string& address = {},
              Lasting lasting = Lasting::Briefly, std::function<void()> reload = {});
    // `on_failure` runs on the main loop, only while this bar is still there.
    void hand_to_desktop(const std::string& uri, std::function<void(NoticeBar&)> on_failure);
    void on_response(int response);

    GObjectPtr<GtkWidget> m_bar;
    GtkWidget* m_label = nullptr;
    GtkWidget* m_address = nullptr;
    GtkWidget* m_open_button = nullptr;
    GtkWidget* m_reload_button = nullptr;
    std::string m_folder;
    std::function<void()> m_reload;
    guint m_hide_timer = 0;
    // What a launch that ends after this bar has gone finds expired.
    std::shared_ptr<NoticeBar*> m_alive = std::make_shared<NoticeBar*>(this);
};

}  // namespace orvane::app
