/*
 * Adds up the written size of each item before taking it, and hands the list over by moving its
 * items out.
 */
#include "relay/core/bounded_list.h"

#include "relay/core/requests.h"

namespace nookling::relay {

using nlohmann::json;

// As the frame carrying it will be written.
std::size_t sent_size(const json& value) { return frame_text(value).size(); }

bool BoundedList::offer(json item) {
  if (full_) return false;
  // Items of 4 bytes take bytes_ from 2 to 6, then to 11; a total equal to max_bytes_ still fits.
  const std::size_t added = sent_size(item) + (items_.empty() ? 0 : 1);  // and its comma
  if (bytes_ + added > max_bytes_) {
    full_ = true;
    return false;
  }
  bytes_ += added;
  items_.push_back(std::move(item));
  return true;
}

json BoundedList::newest_first() && {
  json list = json::array();
  for (auto& item : items_) list.push_back(std::move(item));
  return list;
}

json BoundedList::oldest_first() && {
  json list = json::array();
  for (auto item = items_.rbegin(); item != items_.rend(); ++item) list.push_back(std::move(*item));
  return list;
}

}  // namespace nookling::relay
