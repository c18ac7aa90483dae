#include "src/url/url_host.h"

#include <idn2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/ascii_chars.h"
#include "base/percent_encoding.h"
#include "base/utf8.h"

namespace nookling::url {
namespace {

bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Values above this are all "too large" alike; saturating keeps arbitrarily long digit runs safe.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 40;

// One part of an IPv4 host: decimal, octal after a leading "0", hex after "0x".
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_digit_value(c);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = std::min(value * radix + digit, kIpv4NumberCap);
  }
  return value;
}

// A domain whose last label (ignoring one final dot) is a number must be an IPv4 address.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); })) return true;
  return parse_ipv4_number(last).has_value();
}

bool is_ascii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool is_punycode_label(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// The three full stops that UTS #46 maps to "." (ideographic, full-width, half-width ideographic).
std::string unify_label_separators(std::string_view domain) {
  std::string out(domain);
  for (std::string_view stop : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
    for (std::size_t at = out.find(stop); at != std::string::npos; at = out.find(stop, at + 1)) {
      out.replace(at, stop.size(), ".");
    }
  }
  return out;
}

// One label to ASCII. Plain ASCII labels are only lower-cased; Unicode labels and labels that
// are already punycode go through libidn2, which maps and checks them.
Expected<std::string> label_to_ascii(std::string_view label) {
  std::string lowered(label);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) { return ascii_lower(c); });
  if (is_ascii(lowered) && !is_punycode_label(lowered)) return lowered;
  // No IDN2_USE_STD3_ASCII_RULES: with it libidn2 silently drops "<", "/" and the like.
  // The A-label round trip stays on: it refuses ASCII symbols beside Unicode ("ü$"), which URLs
  // would allow, but libidn2 could not read back the punycode it would make of them, and an
  // address we normalise must be accepted again when it is read back.
  char* mapped = nullptr;
  const int rc = idn2_to_ascii_8z(lowered.c_str(), &mapped, IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, decltype(&std::free)> owned(mapped, &std::free);
  if (rc != IDN2_OK || mapped == nullptr) {
    return fail(std::string("invalid international domain name: ") + idn2_strerror(rc));
  }
  return std::string(mapped);
}

Expected<std::string> parse_opaque_host(std::string_view input) {
  if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) {
    return fail("invalid character in host");
  }
  return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

Expected<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("invalid IPv4 address: too many parts");
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return fail("invalid IPv4 address: bad number");
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail("invalid IPv4 address: part out of range");
  }
  const std::uint64_t last = numbers.back();
  if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
    return fail("invalid IPv4 address: last part out of range");
  }
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return out;
}

Expected<Ipv6Pieces> parse_ipv6(std::string_view input) {
  Ipv6Pieces address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto at_end = [&] { return pointer >= input.size(); };
  const Error invalid{"invalid IPv6 address"};

  if (at(pointer) == ':' && !at_end()) {
    if (at(pointer + 1) != ':' || pointer + 1 >= input.size()) return invalid;
    pointer += 2;
    compress = ++piece_index;
  }
  while (!at_end()) {
    if (piece_index == 8) return invalid;
    if (input[pointer] == ':') {
      if (compress) return invalid;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !at_end() && is_ascii_hex_digit(input[pointer])) {
      value = value * 16 + hex_digit_value(input[pointer]);
      ++pointer;
      ++length;
    }
    if (!at_end() && input[pointer] == '.') {
      // A dotted IPv4 tail fills the last two pieces.
      if (length == 0) return invalid;
      pointer -= length;
      if (piece_index > 6) return invalid;
      int numbers_seen = 0;
      while (!at_end()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[pointer] == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return invalid;
          }
        }
        if (at_end() || !is_ascii_digit(input[pointer])) return invalid;
        while (!at_end() && is_ascii_digit(input[pointer])) {
          const unsigned number = input[pointer] - '0';
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return invalid;  // no leading zeros
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return invalid;
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return invalid;
      break;
    }
    if (!at_end() && input[pointer] == ':') {
      ++pointer;
      if (at_end()) return invalid;
    } else if (!at_end()) {
      return invalid;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return invalid;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Pieces& address) {
  // The first longest run of at least two zero pieces is compressed.
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = (j == i) ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out.push_back(kHex[digit]);
    }
    if (i != 7) out.push_back(':');
  }
  return out;
}

Expected<std::string> domain_to_ascii(std::string_view domain) {
  // libidn2 takes C strings; a NUL could never be part of a valid domain anyway.
  if (domain.find('\0') != std::string_view::npos) return fail("invalid character in host");
  // Label by label, so that plain ASCII labels beside a Unicode one are not held to the
  // stricter hyphen rules of libidn2, and long names are not cut by its length limit.
  const std::string separated = unify_label_separators(domain);
  std::string result;
  bool first = true;
  for (std::string_view label : split_on_dots(separated)) {
    if (!first) result.push_back('.');
    first = false;
    auto ascii = label_to_ascii(label);
    if (!ascii) return ascii;
    result += ascii.value();
  }
  if (result.empty()) return fail("empty host");
  if (std::any_of(result.begin(), result.end(), is_forbidden_domain_code_point)) {
    return fail("invalid character in host");
  }
  return result;
}

Expected<std::string> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return fail("unclosed IPv6 address");
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return fail(address.error());
    return "[" + serialize_ipv6(address.value()) + "]";
  }
  if (opaque) return parse_opaque_host(input);
  if (input.empty()) return fail("empty host");
  auto ascii = domain_to_ascii(to_valid_utf8(percent_decode(input)));
  if (!ascii) return ascii;
  if (ends_in_a_number(ascii.value())) {
    auto address = parse_ipv4(ascii.value());
    if (!address) return fail(address.error());
    return serialize_ipv4(address.value());
  }
  return ascii;
}

}  // namespace nookling::url
