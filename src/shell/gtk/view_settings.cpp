/*
 * Makes a new WebKitSettings object on each call. Both public functions start from the same page
 * restrictions and then differ only in the hardware acceleration policy.
 */
#include "src/shell/gtk/view_settings.h"

namespace nookling::shell::gtk {

namespace {

// What must hold for opaque and translucent views alike belongs here; the new reference passes on
// to the caller.
WebKitSettings* make_page_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  return settings;
}

}  // namespace

WebKitSettings* make_view_settings(bool cpu_only) {
  WebKitSettings* settings = make_page_settings();
  // Without cpu_only the policy stays as WebKit sets it by default.
  if (cpu_only) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

WebKitSettings* make_translucent_view_settings() {
  WebKitSettings* settings = make_page_settings();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  return settings;
}

}  // namespace nookling::shell::gtk
