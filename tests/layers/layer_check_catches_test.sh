#!/usr/bin/env bash
# The layer check itself: in a small tree, a lower folder reaching up is reported (and only it);
# allowed includes, the program entry's GTK shell and generated headers pass.
set -euo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{base,config,src/main,src/shell/gtk,src/transport,relay/core,relay/pet}
printf '#include "src/main/app.h"\n' > "$tree/base/upward.h"
printf '#include "base/expected.h"\n#include "build_settings.h"\n' > "$tree/config/fine.h"
printf '#include "src/shell/gtk/gtk_shell.h"\n' > "$tree/src/main/main.cpp"
printf '#include "src/shell/gtk/gtk_shell.h"\n' > "$tree/src/main/runtime.cpp"
printf '#include "src/transport/send_queue.h"\n#include "src/main/commands.h"\n' > "$tree/src/transport/pump.cpp"
printf '#include "base/expected.h"\n#include "src/access/device_key.h"\n' > "$tree/relay/ok.cpp"
printf '#include "relay/storage/storage.h"\n#include "relay/pet/pet_rules.h"\n' > "$tree/relay/core/sweep.cpp"
printf '#include "relay/core/relay_core.h"\n' > "$tree/relay/pet/pet_ops.cpp"

if out=$(bash "$check" "$tree"); then
  echo "the check passed a tree with upward includes"; exit 1
fi
expected='base/upward.h includes "src/main/app.h": base may not use src/main
relay/core/sweep.cpp includes "relay/pet/pet_rules.h": relay/core may not use relay
src/main/runtime.cpp includes "src/shell/gtk/gtk_shell.h": src/main may not use src/shell/gtk
src/transport/pump.cpp includes "src/main/commands.h": src/transport may not use src/main'
if [ "$out" != "$expected" ]; then
  printf 'reported:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1
fi
