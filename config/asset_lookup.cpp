#include "config/asset_lookup.h"

#include <optional>

namespace nookling::config {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // Bounds of the first continuation byte depend on the lead byte (no overlongs, no
    // surrogates, nothing above U+10FFFF); later ones are always 80..BF.
    int continuation = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead == 0xE0) {
      continuation = 2, low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      continuation = 2;
    } else if (lead == 0xED) {
      continuation = 2, high = 0x9F;
    } else if (lead == 0xF0) {
      continuation = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      continuation = 3;
    } else if (lead == 0xF4) {
      continuation = 3, high = 0x8F;
    } else {
      out.append(kReplacementCharacter);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    int taken = 0;
    while (taken < continuation && end < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[end]);
      if (byte < low || byte > high) break;
      ++end, ++taken;
      low = 0x80, high = 0xBF;
    }
    if (taken == continuation) {
      out.append(bytes.substr(i, end - i));
    } else {
      out.append(kReplacementCharacter);
    }
    i = end;
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hex_value(text[i + 1]);
      const auto low = hex_value(text[i + 2]);
      if (high && low) {
        bytes.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return repair_utf8(bytes);
}

std::vector<std::string> asset_lookup_candidates(std::string_view request_path) {
  // A fragment never names a file either; a web view does not send one, but a caller might.
  const auto end = request_path.find_first_of("?#");
  std::string path = percent_decode_lossy(request_path.substr(0, end));
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(0, 1, '/');
  return {path, path + ".html", path + "/index.html"};
}

}  // namespace nookling::config
