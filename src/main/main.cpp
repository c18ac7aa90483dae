// The program's entry: choose the profile, build the built-in configuration on a thread with a
// large stack, open the windows, run setup and the main loop until a quit.
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "config/native_events.h"
#include "src/access/credential_store.h"
#include "src/main/app.h"
#include "src/main/automation_option.h"
#include "src/main/command_bridge.h"
#include "src/main/commands.h"
#include "src/main/profile.h"
#include "src/main/setup.h"
#include "src/main/single_instance.h"
#include "src/transport/async_runtime.h"
#include "src/transport/socket_tls.h"
#include "src/update/process_restart.h"
#include "src/update/update_facility.h"
#include "src/update/user_install.h"
#include "src/shell/gtk/gtk_shell.h"
#include "src/shell/gtk/xdg_paths.h"

namespace {

using nookling::Expected;
using ContextResult = Expected<std::unique_ptr<const nookling::config::AppContext>>;

constexpr int kFailedStart = 101;
constexpr std::size_t kConfigStackSize = 8 * 1024 * 1024;
// How long a second start of a profile waits for the running instance, which may itself be
// just starting on a loaded machine.
constexpr auto kHandOverPatience = std::chrono::seconds(30);

struct ConfigJob {
  std::optional<ContextResult> result;
};

void* build_config(void* job_ptr) {
  auto* job = static_cast<ConfigJob*>(job_ptr);
  try {
    job->result.emplace(nookling::config::create_app_context());
  } catch (const std::exception& error) {
    job->result.emplace(nookling::fail(error.what()));
  } catch (...) {
    job->result.emplace(nookling::fail("unknown error"));
  }
  return nullptr;
}

// The configuration is one large generated construction: it is built on its own thread with an
// 8 MiB stack, and the main thread waits for it.
std::unique_ptr<const nookling::config::AppContext> create_config_or_exit() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStackSize);
  pthread_t thread;
  int created = pthread_create(&thread, &attr, build_config, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(created) << "\n";
    std::exit(kFailedStart);
  }
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    std::cerr << "the built-in configuration failed during its creation: "
              << (job.result ? job.result->error() : std::string("no result")) << "\n";
    std::exit(kFailedStart);
  }
  return std::move(*job.result).value();
}

// One process per profile, decided before anything is written: a later start of a running
// profile has that instance show its panel and ends with status 0.
std::unique_ptr<nookling::InstanceLock> claim_profile_or_exit(const std::string& profile) {
  auto runtime = nookling::shell::gtk::user_runtime_dir();
  if (!runtime) {
    std::cerr << "运行桌宠失败: " << runtime.error() << "\n";
    std::exit(kFailedStart);
  }
  const auto folder = runtime.value() / nookling::config::package_identity().identifier;
  auto claim = nookling::claim_instance(folder, profile, kHandOverPatience);
  if (!claim) {
    std::cerr << "运行桌宠失败: " << claim.error() << "\n";
    std::exit(kFailedStart);
  }
  if (!claim.value().lock) std::exit(0);
  return std::move(claim.value().lock);
}

nookling::shell::gtk::ShellOptions shell_options(const nookling::config::AppContext& context, const std::string& profile,
                                                 bool allow_automation) {
  namespace config = nookling::config;
  nookling::shell::gtk::ShellOptions options;
  options.identity = config::identity(context);
  options.windows = config::windows(context);
  options.serve = [&context](std::string_view path) { return config::serve_asset(context, path); };
  options.admit_shell_command = [&context](std::string_view command, std::string_view label) {
    return config::check_shell_command(context, command, label);
  };
  options.browser_page = config::updater(context).download_page;
  options.profile = profile;
  options.allow_automation = allow_automation;
  return options;
}

// The updater reads the built-in update channel; packages wait in a private folder of the
// profile until they are installed.
nookling::update::UpdaterOptions updater_options(const nookling::config::AppContext& context,
                                                 nookling::shell::Shell& shell, const std::string& profile) {
  namespace update = nookling::update;
  const auto& channel = nookling::config::updater(context);
  update::UpdaterOptions options;
  options.endpoint = channel.endpoint;
  options.update_host = channel.host;
  options.public_key = channel.pubkey;
  options.current_version = nookling::config::identity(context).version;
  options.platform_key = update::platform_key();
  options.download_page = channel.download_page;
  options.install_root = update::default_install_root().value_or(std::filesystem::path());
  options.executable = update::running_executable();
  if (auto data = shell.app_data_dir()) options.download_dir = data.value() / "updates" / profile;
  options.tls = nookling::builtin_tls_context;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const std::string profile = nookling::select_profile(args);
  const auto instance = claim_profile_or_exit(profile);
  const auto context = create_config_or_exit();

  auto created = nookling::shell::gtk::GtkShell::create(shell_options(*context, profile, nookling::automation_requested(args)));
  if (!created) {
    std::cerr << "运行桌宠失败: " << created.error() << "\n";
    return kFailedStart;
  }
  auto& shell = *created.value();

  // Worker threads for the relay connection; destroyed (joined) before the shell.
  nookling::AsyncRuntime async(2);
  nookling::App app{shell, async, nullptr};
  shell.set_window_event_handler([&shell](const std::string& label, nookling::shell::WindowEvent event) {
    return nookling::handle_window_event(shell, label, event);
  });
  shell.set_command_handler([&app](nookling::shell::CommandCall call) { return nookling::handle_invoke(app, std::move(call)); });

  // The updater, resource and process commands of the panel; its operations end before the shell.
  auto options = updater_options(*context, shell, profile);
  const auto install_root = options.install_root;
  nookling::update::UpdateFacility updater(
      std::move(options),
      [&shell](const std::string& label, const nlohmann::json& payload) {
        (void)shell.emit_to(label, nookling::config::events::kUpdaterDownload, payload);
      },
      [install_root] {
        namespace update = nookling::update;
        return update::exec_program(update::restart_program(install_root), update::launch_arguments());
      });
  shell.set_facilities(&updater);

  if (auto windows = shell.create_windows(); !windows) {
    std::cerr << "运行桌宠失败: " << windows.error() << "\n";
    return kFailedStart;
  }
  if (auto setup = nookling::setup_app(app, profile); !setup) {
    std::cerr << "failed to run the setup step (setup_app): " << setup.error() << "\n";
    return kFailedStart;
  }
  if (auto serving = instance->serve([&shell] { shell.dispatch([&shell] { nookling::open_panel(shell); }); }); !serving)
    std::cerr << "later starts of this profile cannot reach this one: " << serving.error() << "\n";
  const int status = shell.run();
  instance->stop_serving();  // its requests would reach a shell that is going
  // The windows are gone from the screen (exit hides them); a worker may still wait in a
  // credential lookup that nothing else would end (an unlock prompt left open): cancel it, so
  // that joining the workers cannot hang the quit.
  nookling::access::cancel_secret_service_calls();
  return status;
}
