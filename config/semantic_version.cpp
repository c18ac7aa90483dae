/*
 * Parses version text into numbers, pre-release and build, and ranks two parsed versions. Ranking
 * leans on what parsing refuses: numeric pre-release identifiers carry no leading zeros, so a
 * SemanticVersion filled by hand must keep that rule to rank correctly. Splitting yields views
 * into the caller's string, which must outlive them.
 */
#include "config/semantic_version.h"

#include <charconv>
#include <utility>
#include <vector>

namespace nookling::config {
namespace {

bool is_identifier_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric part: digits, no leading zero unless it is "0".
bool parse_number(std::string_view text, std::uint64_t& value) {
  // The digit check also refuses an empty part or a sign; a value above 2^64 - 1, such as
  // 18446744073709551616, passes here and fails in from_chars.
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and an empty text gives one empty part
// that parsing can refuse.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Dot-separated identifiers; numeric pre-release identifiers carry no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  for (const auto part : split(text, '.')) {
    if (part.empty()) return false;
    for (const char c : part) {
      if (!is_identifier_character(c)) return false;
    }
    // A pre-release "01" fails while "0" and "01a" pass; build metadata comes with the flag off,
    // so "+001" is valid.
    if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 && part.front() == '0') return false;
  }
  return true;
}

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compare_identifier(std::string_view a, std::string_view b) {
  const bool a_number = is_digits(a), b_number = is_digits(b);
  // Digits are compared as text, so numbers too long for 64 bits still rank: "9" precedes "10" by
  // length, "10" precedes "12" by content.
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros: longer is larger
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (a_number != b_number) return a_number ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

int compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
  for (const auto& [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (const int c = compare_numbers(x, y); c != 0) return c;
  }
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  const auto left = split(a.pre_release, '.'), right = split(b.pre_release, '.');
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (const int c = compare_identifier(left[i], right[i]); c != 0) return c;
  }
  // The shared identifiers are all equal here, so the count decides: "alpha" precedes "alpha.1".
  return compare_numbers(left.size(), right.size());
}

Expected<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto invalid = [&] { return fail("invalid semantic version \"" + std::string(text) + "\""); };
  SemanticVersion version;
  std::string_view rest = text;
  // The build is cut first because it may hold a dash: in "1.0.0+a-b" the dash does not start a
  // pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return invalid();
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates, so "1.0.0-a-b" has the pre-release "a-b".
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return invalid();
    rest = rest.substr(0, dash);
  }
  const auto numbers = split(rest, '.');
  if (numbers.size() != 3 || !parse_number(numbers[0], version.major) || !parse_number(numbers[1], version.minor) ||
      !parse_number(numbers[2], version.patch)) {
    return invalid();
  }
  return version;
}

}  // namespace nookling::config
