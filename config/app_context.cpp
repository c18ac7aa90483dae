/*
 * Builds the configuration record in one pass and hands it out as a pointer to const. The builder
 * fills and checks one part after another; the first malformed value ends it with an error and the
 * half-built record is dropped. The accessors read the finished record without locking, and the
 * references they return live as long as the record does. The record's deleter is defined here
 * too, where the full layout is visible.
 */
#include "config/app_context.h"

#include "config/app_context_record.h"
#include "config/asset_lookup.h"
#include "config/build_settings.h"
#include "config/content_security_policy.h"
#include "config/dev_url.h"
#include "config/update_channel.h"
#include "config/window_table.h"

namespace nookling::config {

// The static is built on the first call, which the language makes thread-safe, and the reference
// stays good until the program ends.
const PackageIdentity& package_identity() {
  static const PackageIdentity identity{.product_name = "Nookling",
                                        .version = std::string(build::kPackageVersion),
                                        .identifier = "com.nookling.app",
                                        .package_name = "nookling"};
  return identity;
}

Expected<std::unique_ptr<const AppContext>> create_app_context(const EmbeddedAssets& embedded) {
  auto context = std::make_unique<AppContext>();
  context->identity = package_identity();

  auto version = parse_semantic_version(context->identity.version);
  if (!version) return Error{version.error()};
  context->version = std::move(version).value();

  context->dev_url = kDevUrl;
  if (auto status = check_http_url(context->dev_url); !status) return Error{status.error()};

  context->windows = window_table(context->identity.product_name);
  for (const auto& window : context->windows) {
    if (!is_valid_window_label(window.label)) return fail("invalid window label \"" + window.label + "\"");
  }
  context->shell_commands = resolved_shell_commands();
  for (const auto& [command, labels] : context->shell_commands) {
    for (const auto& label : labels) {
      if (!is_valid_window_label(label)) return fail("invalid window label \"" + label + "\" for " + command);
    }
  }

  context->policy = kContentSecurityPolicy;
  for (const auto& page : embedded.pages) {
    // add_script_sources takes a span, so the single hash is wrapped in an array of one. Each page
    // starts again from the configured policy, so one page's hash never gets into another's.
    const std::string_view hashes[] = {page.script_hash};
    auto page_policy = add_script_sources(context->policy, hashes);
    if (!page_policy) return Error{page_policy.error()};
    context->page_policies.emplace(page.page, std::move(page_policy).value());
  }

  auto updater = updater_settings(build::kUpdateHost, build::kUpdaterPublicKey);
  if (!updater) return Error{updater.error()};
  context->updater = std::move(updater).value();
  context->updater.download_page = build::kDownloadPage;

  context->assets = embedded;
  // The table keeps the addresses of the entries and views of their paths, so the embedded array
  // must outlive the record. decoded_body later turns such an address back into a position, which
  // picks the slot in `decoded`.
  for (const auto& asset : embedded.assets) context->assets_by_path.emplace(asset.path, &asset);
  // One empty slot per asset. A once_flag can be neither copied nor moved, so the slots are
  // created in place and stay there.
  context->decoded = std::make_unique<DecodedAsset[]>(embedded.assets.size());
  // Unknown request paths fall back to the start page, so its absence is reported at start and not
  // on a request.
  if (!context->assets_by_path.contains(kStartPage)) return fail("the embedded web app has no start page");

  // The pointer is released and wrapped again because the const type has its own default_delete
  // specialisation, to which the ordinary deleter does not convert.
  return std::unique_ptr<const AppContext>(context.release());
}

Expected<std::unique_ptr<const AppContext>> create_app_context() { return create_app_context(embedded_assets()); }

const PackageIdentity& identity(const AppContext& context) { return context.identity; }
const std::vector<WindowConfig>& windows(const AppContext& context) { return context.windows; }
const UpdaterSettings& updater(const AppContext& context) { return context.updater; }
const SemanticVersion& package_version(const AppContext& context) { return context.version; }
const std::string& dev_url(const AppContext& context) { return context.dev_url; }
std::span<const Asset> assets(const AppContext& context) { return context.assets.assets; }
std::span<const PageScript> page_scripts(const AppContext& context) { return context.assets.pages; }
const std::string& content_security_policy(const AppContext& context) { return context.policy; }

const std::string& page_security_policy(const AppContext& context, std::string_view page) {
  const auto found = context.page_policies.find(page);
  // Both outcomes are strings inside the record, so the result is a reference and not a temporary
  // copy.
  return found == context.page_policies.end() ? context.policy : found->second;
}
const ShellCommandTable& shell_command_grants(const AppContext& context) { return context.shell_commands; }

Status check_shell_command(const AppContext& context, std::string_view command, std::string_view window_label) {
  return check_shell_command(context.shell_commands, command, window_label);
}

}  // namespace nookling::config

void std::default_delete<const nookling::config::AppContext>::operator()(
    const nookling::config::AppContext* context) const {
  delete context;
}
