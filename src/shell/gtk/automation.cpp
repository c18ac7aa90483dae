/*
 * Turns automation on for a web context and waits for a session to start. The start handler then
 * describes the program to the session and connects the answer to its requests for a new window.
 * Both handlers share one heap-allocated host.
 */
#include "src/shell/gtk/automation.h"

#include <cstdio>

namespace nookling::shell::gtk {

namespace {

struct AutomationHost {
  config::PackageIdentity identity;
  std::function<WebKitWebView*()> first_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationHost*>(data)->first_view();
}

// The driver reports the name and version given here as the session's browser.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* host = static_cast<AutomationHost*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, host->identity.package_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // All three numbers must be read: "1.4.2" is reported, while "1.4" leaves the version unset.
  if (std::sscanf(host->identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro) == 3) {
    webkit_application_info_set_version(info, major, minor, micro);
  }
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // This connection only borrows the host.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), host);
}

}  // namespace

void allow_automation(WebKitWebContext* context, const config::PackageIdentity& identity,
                      std::function<WebKitWebView*()> first_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* host = new AutomationHost{identity, std::move(first_view)};
  // The context's connection owns the host; its closure notifier deletes it when the handler is
  // disconnected or the context goes away.
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started), host,
      [](gpointer data, GClosure*) { delete static_cast<AutomationHost*>(data); }, GConnectFlags(0));
}

}  // namespace nookling::shell::gtk
