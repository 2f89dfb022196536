/*
 * Shows one notice at a time in a GtkInfoBar: a text label, a selectable address label, an
 * open-folder button and a reload button. Each public `show_*` sets `m_folder` and the open
 * button's visibility, then calls `show`. `show` sets the text, the reload action, and the message
 * type, then either starts a timer for a brief notice or leaves the notice until it is closed.
 * Button presses and the close button arrive in `on_response`. Hand-offs to the desktop carry a
 * weak pointer made from `m_alive`, so a failure reported later reaches the bar only while it
 * still exists. `attach_to` and `of` keep the bar as object data on a view.
 */
#include "app/NoticeBar.h"

#include <utility>

#include "app/DesktopLauncher.h"
#include "lib/Notices.h"
#include "lib/PageRecovery.h"

namespace orvane::app {

namespace {

// Positive ids keep these apart from GTK's negative built-in responses; the close button's
// response therefore falls through to hide() in on_response.
constexpr int kOpenFolder = 1;
constexpr int kReloadPage = 2;
constexpr const char* kOwnerKey = "orvane-notice-bar";

}  // namespace

NoticeBar::NoticeBar() {
    GtkWidget* bar = gtk_info_bar_new();
    m_bar = GObjectPtr<GtkWidget>::ref(bar);
    gtk_widget_set_halign(bar, GTK_ALIGN_FILL);
    gtk_widget_set_valign(bar, GTK_ALIGN_END);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    GtkWidget* content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar));
    m_label = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(m_label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(m_label), 0);
    gtk_container_add(GTK_CONTAINER(content), m_label);
    // Cut in the middle on screen, whole when selected and copied, so a long payment address
    // neither widens the window nor is lost.
    m_address = gtk_label_new("");
    gtk_label_set_selectable(GTK_LABEL(m_address), TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(m_address), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_single_line_mode(GTK_LABEL(m_address), TRUE);
    gtk_label_set_xalign(GTK_LABEL(m_address), 0);
    gtk_widget_set_hexpand(m_address, TRUE);
    gtk_container_add(GTK_CONTAINER(content), m_address);
    // Only the std::string's buffer is passed to GTK; the constant is converted so it can be used
    // as a C string.
    m_open_button =
        gtk_info_bar_add_button(GTK_INFO_BAR(bar), std::string(kOpenFolderLabel).c_str(), kOpenFolder);
    m_reload_button =
        gtk_info_bar_add_button(GTK_INFO_BAR(bar), std::string(kReloadLabel).c_str(), kReloadPage);
    // `this` is the handler data, which lets the destructor disconnect this handler by data.
    g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar*, int response, gpointer self) {
                         static_cast<NoticeBar*>(self)->on_response(response);
                     }),
                     this);
    // Children are made visible before the bar itself is hidden, so a later gtk_widget_show on the
    // bar alone reveals them.
    gtk_widget_show_all(bar);
    // Shown only when there is something to say; the window's show_all leaves it alone.
    gtk_widget_hide(bar);
    gtk_widget_set_no_show_all(bar, TRUE);
}

NoticeBar::~NoticeBar() {
    // The timer callback holds `this`, so it must not fire once the bar is gone.
    if (m_hide_timer)
        g_source_remove(m_hide_timer);
    g_signal_handlers_disconnect_by_data(m_bar.get(), this);
}

void NoticeBar::show_saved(const std::string& name, const std::string& folder) {
    m_folder = folder;
    // The open button is offered only when there is a folder to open.
    gtk_widget_set_visible(m_open_button, !folder.empty());
    show(GTK_MESSAGE_INFO, saved_notice(name));
}

void NoticeBar::show_failed(const std::string& name) {
    show_error(failed_notice(name));
}

void NoticeBar::show_error(const std::string& text) {
    m_folder.clear();
    gtk_widget_set_visible(m_open_button, FALSE);
    show(GTK_MESSAGE_ERROR, text);
}

void NoticeBar::show_open_failed(const std::string& folder) {
    g_autofree char* shown = g_filename_display_name(folder.c_str());  // before `folder` may be cleared
    // on_response passes `m_folder` itself to this method, which is why the display name is taken
    // before clearing.
    m_folder.clear();
    gtk_widget_set_visible(m_open_button, FALSE);
    show(GTK_MESSAGE_ERROR, open_failed_notice(shown));
}

void NoticeBar::open_link(const std::string& address) {
    // The address is captured by value because the failure callback runs later, on the main loop.
    hand_to_desktop(address, [address](NoticeBar& bar) { bar.show_link_not_opened(address); });
}

void NoticeBar::show_link_not_opened(const std::string& address) {
    m_folder.clear();
    gtk_widget_set_visible(m_open_button, FALSE);
    show(GTK_MESSAGE_ERROR, std::string(kLinkNotOpenedNotice), address, Lasting::UntilClosed);
}

void NoticeBar::show_page_reloaded() {
    m_folder.clear();
    gtk_widget_set_visible(m_open_button, FALSE);
    show(GTK_MESSAGE_WARNING, std::string(kPageReloadedNotice));
}

void NoticeBar::show_page_stopped(std::function<void()> reload) {
    m_folder.clear();
    gtk_widget_set_visible(m_open_button, FALSE);
    show(GTK_MESSAGE_ERROR, std::string(kPageStoppedNotice), {}, Lasting::UntilClosed, std::move(reload));
}

void NoticeBar::show(GtkMessageType type, const std::string& text, const std::string& address,
                     Lasting lasting, std::function<void()> reload) {
    // Every notice replaces the reload action, so a reload button never outlives the notice it
    // came with.
    m_reload = std::move(reload);
    gtk_widget_set_visible(m_reload_button, m_reload != nullptr);
    // A page that is left stopped has no other way back: its notice goes only by reloading.
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar.get()), m_reload == nullptr);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar.get()), type);
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    // The lead text stays whole beside an address; the address gives way instead.
    gtk_label_set_ellipsize(GTK_LABEL(m_label),
                            address.empty() ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_NONE);
    gtk_label_set_text(GTK_LABEL(m_address), address.c_str());
    gtk_widget_set_visible(m_address, !address.empty());
    gtk_widget_show(m_bar.get());
    // Cancels the previous notice's timer, so it cannot hide the newer notice early.
    if (m_hide_timer) {
        g_source_remove(m_hide_timer);
        m_hide_timer = 0;
    }
    if (lasting == Lasting::UntilClosed)
        return;
    // A brief notice hides itself after kNoticeShown seconds.
    m_hide_timer = g_timeout_add_seconds(
        static_cast<guint>(kNoticeShown.count()),
        [](gpointer self) -> gboolean {
            auto* bar = static_cast<NoticeBar*>(self);
            // The id is zeroed before hide(), so hide() does not try to remove the source that is
            // running; returning G_SOURCE_REMOVE ends it.
            bar->m_hide_timer = 0;
            bar->hide();
            return G_SOURCE_REMOVE;
        },
        this);
}

void NoticeBar::hide() {
    if (m_hide_timer) {
        g_source_remove(m_hide_timer);
        m_hide_timer = 0;
    }
    gtk_widget_hide(m_bar.get());
}

void NoticeBar::hand_to_desktop(const std::string& uri, std::function<void(NoticeBar&)> on_failure) {
    // A desktop without a handler says so only later: the bar comes back then.
    open_with_desktop(uri, [alive = std::weak_ptr(m_alive), on_failure = std::move(on_failure)] {
        if (auto bar = alive.lock())
            on_failure(**bar);
    });
}

void NoticeBar::on_response(int response) {
    if (response == kReloadPage && m_reload) {
        // The action is moved out before it runs. If it shows a new notice, show() reassigns
        // m_reload, which would otherwise destroy the std::function while it is executing.
        auto reload = std::move(m_reload);
        hide();
        reload();
        return;
    }
    if (response == kOpenFolder && !m_folder.empty()) {
        // If the folder cannot become a file URI, the error is shown at once, and the return keeps
        // it from being hidden. On success the bar hides, and a later failure brings it back.
        g_autofree char* uri = g_filename_to_uri(m_folder.c_str(), nullptr, nullptr);
        if (uri) {
            hand_to_desktop(uri, [folder = m_folder](NoticeBar& bar) { bar.show_open_failed(folder); });
        } else {
            show_open_failed(m_folder);
            return;
        }
    }
    hide();
}

void NoticeBar::attach_to(GObject* owner, NoticeBar* bar) {
    g_object_set_data(owner, kOwnerKey, bar);
}

NoticeBar* NoticeBar::of(GObject* owner) {
    return static_cast<NoticeBar*>(g_object_get_data(owner, kOwnerKey));
}

}  // namespace orvane::app
