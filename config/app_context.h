#pragma once
// The built-in configuration: built once at start (on its own thread), read-only afterwards.
// The GTK shell takes its windows, pages, policy, permissions and assets from here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/semantic_version.h"
#include "config/shell_permissions.h"
#include "base/expected.h"

namespace nookling::config {

struct PackageIdentity {
  std::string product_name;  // "Nookling"
  std::string version;       // "0.8.4"
  std::string identifier;    // "com.nookling.app"
  std::string package_name;  // "nookling"
};

struct WindowConfig {
  std::string label;  // "manager", "panel", "pet"
  std::string page;   // the window's page and its label as `view`: "pet.html?view=pet"
  std::string title;
  double width = 0, height = 0;                      // logical pixels
  std::optional<std::pair<double, double>> min_size;  // logical pixels
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool resizable = true;
  bool focus = true;
};

// One embedded file: its Brotli stream as compiled into the program.
struct Asset {
  std::string_view path;  // absolute path under the app origin, e.g. "/index.html"
  std::span<const std::uint8_t> compressed;
  std::size_t plain_size = 0;
  std::string_view content_type;
};

// An HTML page of the app and the one module script it loads (the script's own imports are
// files of the app too, admitted by 'self').
struct PageScript {
  std::string_view page;         // "/index.html"
  std::string_view script_path;  // "/assets/index-abc.js"
  std::string_view script_hash;  // "'sha256-<base64 of the script's SHA-256>'"
};

// What the shell sends back for one request of a page.
struct ServedAsset {
  std::string path;  // the asset that answered (the start page for unknown paths)
  std::shared_ptr<const std::vector<std::uint8_t>> body;  // never null; shared by every request of the asset
  std::string content_type;
  std::optional<std::string> content_security_policy;  // set for HTML pages
};

struct UpdaterSettings {
  std::string host;      // the update site, "name[:port]"; downloads lie under https://<host>/downloads/updates/
  std::string endpoint;  // https://<update host>/downloads/updates/stable.json
  std::string pubkey;    // base64 minisign public key document
  bool require_signed_version = true;
  std::string install_mode;  // "passive"
  std::string download_page;  // the maker's download page, opened in the user's browser
};

struct AppContext;

// The package identity alone, for code that needs the names without the whole record.
const PackageIdentity& package_identity();

// Builds the whole record. Stops (returns an error) only when a built-in value is malformed.
Expected<std::unique_ptr<const AppContext>> create_app_context();

const PackageIdentity& identity(const AppContext& context);
const std::vector<WindowConfig>& windows(const AppContext& context);
const UpdaterSettings& updater(const AppContext& context);
const SemanticVersion& package_version(const AppContext& context);  // the identity's version, parsed

// The development server a development build loads its pages from: "http://127.0.0.1:1420/".
const std::string& dev_url(const AppContext& context);

// The embedded files, sorted by path.
std::span<const Asset> assets(const AppContext& context);

// Every HTML page with the module script it loads, sorted by page.
std::span<const PageScript> page_scripts(const AppContext& context);

// The policy the HTML page `page` ("/pet.html") is sent with: the configured policy with the hash
// of the page's own script added to script-src; a page without a script of its own in the table
// gets the configured policy alone.
const std::string& page_security_policy(const AppContext& context, std::string_view page);

// Shell command name -> window labels admitted to call it.
const ShellCommandTable& shell_command_grants(const AppContext& context);

// The page policy as configured (without the bundle hash).
const std::string& content_security_policy(const AppContext& context);

// Looks a request path up by the serving rules and answers with the asset's bytes, decompressed
// on its first request only (safe from any thread). `request_path` is the URL path of the
// request, possibly with a query and percent-escapes.
Expected<ServedAsset> serve_asset(const AppContext& context, std::string_view request_path);

// Admits a shell command ("plugin:<group>|<command>") for a window, or fails with
// "Command <name> not allowed by ACL".
Status check_shell_command(const AppContext& context, std::string_view command, std::string_view window_label);

}  // namespace nookling::config

// The record's layout stays inside the config library; this lets every holder of the
// unique_ptr destroy it without seeing the layout.
template <>
struct std::default_delete<const nookling::config::AppContext> {
  void operator()(const nookling::config::AppContext* context) const;
};
