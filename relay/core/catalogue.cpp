/*
 * Indexes the ops of every feature by name when built, with pointers into the features' own lists,
 * so those must outlive the catalogue and keep their ops unmoved.
 */
#include "relay/core/catalogue.h"

#include <cstdlib>
#include <iostream>

namespace nookling::relay {

Catalogue::Catalogue(std::span<const Feature> features) : features_(features) {
  for (const auto& feature : features_)
    for (const auto& op : feature.ops)
      if (!ops_.emplace(op.name, &op).second) {
        std::cerr << "relay: the op " << op.name << " is listed twice\n";
        std::abort();
      }
}

const Op* Catalogue::find(std::string_view name) const {
  auto found = ops_.find(name);
  return found == ops_.end() ? nullptr : found->second;
}

}  // namespace nookling::relay
