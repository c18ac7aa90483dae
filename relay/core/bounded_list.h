#pragma once
// A list of a message held to a number of bytes as sent. Every list a client is sent whole (the
// parts of a `state`, the mailbox) goes through one, so no part grows with what is stored: the
// items are offered newest first, and once one does not fit, it and all older ones are left out.
// Bytes are counted as the list is written (escapes included: a control character in a text takes
// six), so no text can make a list larger than its bound.
#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

namespace nookling::relay {

// The size of `value` as sent (the relay writes invalid UTF-8 with replacement characters).
std::size_t sent_size(const nlohmann::json& value);

class BoundedList {
 public:
  explicit BoundedList(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // Offers the next item, newer than none taken yet; false when it is left out, and then so is
  // every later one.
  bool offer(nlohmann::json item);
  bool full() const { return full_; }
  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return items_.size(); }

  // The items taken, in the order offered or oldest first (the reverse).
  nlohmann::json newest_first() &&;
  nlohmann::json oldest_first() &&;

 private:
  std::size_t max_bytes_;
  std::size_t bytes_ = 2;  // the brackets
  bool full_ = false;
  std::vector<nlohmann::json> items_;
};

// The newest of `rows` (oldest first) that fit `max_bytes` once made records, oldest first.
template <class Rows, class MakeRecord>
nlohmann::json newest_within(const Rows& rows, std::size_t max_bytes, MakeRecord make_record) {
  BoundedList list(max_bytes);
  for (auto row = rows.rbegin(); row != rows.rend() && list.offer(make_record(*row)); ++row) {
  }
  return std::move(list).oldest_first();
}

}  // namespace nookling::relay
