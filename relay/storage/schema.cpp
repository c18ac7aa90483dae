#include "relay/storage/schema.h"

#include <string>

namespace nookling::relay {

Expected<int> schema_version(Database& db) {
  auto s = db.prepare("PRAGMA user_version");
  if (!s.step()) return fail("cannot read the database's schema version");
  return static_cast<int>(s.integer(0));
}

namespace {

Status stamp(Database& db, int version) { return db.exec("PRAGMA user_version = " + std::to_string(version)); }

Status too_new(int found, int known) {
  return fail("the database was written by a newer relay (schema version " + std::to_string(found) +
              ", this relay knows up to " + std::to_string(known) + "); it is left untouched");
}

}  // namespace

Status apply_schema(Database& db, const SchemaPlan& plan) {
  auto found = schema_version(db);
  if (!found) return fail(found.error());
  if (found.value() > plan.version()) return too_new(found.value(), plan.version());
  for (auto tables : plan.tables)
    if (auto made = tables(db); !made) return made;
  for (int target = 2; target <= plan.version(); ++target) {
    const SchemaStep& step = plan.steps[static_cast<std::size_t>(target - 2)];
    auto applied = in_transaction(db, [&]() -> Status {
      // Read again inside the transaction: another process (a provisioning run) may have
      // taken the file further meanwhile.
      auto now = schema_version(db);
      if (!now) return fail(now.error());
      if (now.value() > plan.version()) return too_new(now.value(), plan.version());
      if (now.value() >= target) return {};
      if (auto done = step.apply(db); !done) return done;
      return stamp(db, target);
    });
    if (!applied)
      return fail("cannot bring the database to schema version " + std::to_string(target) + " (" + step.what +
                  "): " + applied.error());
  }
  auto now = schema_version(db);
  if (!now) return fail(now.error());
  if (now.value() == 0) return stamp(db, plan.version());  // tables as versions began: nothing to change
  return {};
}

}  // namespace nookling::relay
