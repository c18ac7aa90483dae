/*
 * Turns the text of one absolute URL into a Url with its serialised parts and the complete href.
 * parse_url repairs and trims the text, then a Parser walks it byte by byte, handing each byte to
 * the handler of the current state. Handlers gather text in buffer_, move it into url_ or
 * segments_ when a delimiter arrives and choose the next state. Stepping pointer_ back lets the
 * next state see the same byte again. Hosts are left to parse_host, and finish joins the pieces
 * once the end has been handled.
 */
#include "src/url/whatwg_url.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii_chars.h"
#include "base/percent_encoding.h"
#include "src/url/url_host.h"
#include "base/utf8.h"

namespace nookling::url {
namespace {

// Lies outside 0 to 255, so a NUL byte in the input cannot be taken for the end.
constexpr int kEof = -1;

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
}};

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Escaped dots count as dots, in either case: "/a/%2E%2e/b" becomes "/b", just as "/a/../b" does.
bool is_single_dot_segment(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// "C:" or "C|"; normalised only with ":".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// Leading and trailing C0 controls and spaces go, then every tab and line break.
std::string trim_input(std::string_view input) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and the ends of
  // non-ASCII text would be trimmed away.
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  // Breaks go from the middle too, so a URL wrapped over two lines, even inside its scheme, is
  // read as one.
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

enum class State {
  scheme_start,
  scheme,
  special_authority_slashes,
  special_authority_ignore_slashes,
  path_or_authority,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// The basic URL parser without base URL or state override. The input is walked byte by byte:
// every byte of a multi-byte UTF-8 sequence is above 0x7F and is treated alike by each state.
class Parser {
 public:
  explicit Parser(std::string input) : input_(std::move(input)) {}

  Expected<Url> run() {
    for (;; ++pointer_) {
      const int c = pointer_ < static_cast<std::ptrdiff_t>(input_.size())
                        ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
                        : kEof;
      if (auto failure = step(c)) return *failure;
      // A state may step back from the end to look at the last code point again.
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
    }
    finish();
    return std::move(url_);
  }

 private:
  using Failure = std::optional<Error>;

  bool special() const { return special_; }
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }

  Failure step(int c) {
    switch (state_) {
      case State::scheme_start: return scheme_start(c);
      case State::scheme: return scheme(c);
      case State::special_authority_slashes: return special_authority_slashes(c);
      case State::special_authority_ignore_slashes: return special_authority_ignore_slashes(c);
      case State::path_or_authority: return path_or_authority(c);
      case State::authority: return authority(c);
      case State::host: return host(c);
      case State::port: return port(c);
      case State::file: return file(c);
      case State::file_slash: return file_slash(c);
      case State::file_host: return file_host(c);
      case State::path_start: return path_start(c);
      case State::path: return path(c);
      case State::opaque_path: return opaque_path(c);
      case State::query: return query(c);
      case State::fragment: return fragment(c);
    }
    return Error{"internal parser state"};
  }

  Failure scheme_start(int c) {
    if (!is_ascii_alpha(c)) return Error{"missing scheme"};
    buffer_.push_back(ascii_lower(c));
    state_ = State::scheme;
    return std::nullopt;
  }

  Failure scheme(int c) {
    if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
      buffer_.push_back(ascii_lower(c));
      return std::nullopt;
    }
    // Without a base URL, a text that does not start with a scheme and ":" is no URL.
    if (c != ':') return Error{"missing scheme"};
    // A moved-from string has no specified content, so buffer_ is cleared before the next state
    // uses it.
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    // Must be set before special() is asked, here and in all later states.
    special_ = is_special_scheme(url_.scheme);
    if (url_.scheme == "file") {
      state_ = State::file;
    } else if (special()) {
      state_ = State::special_authority_slashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    } else {
      url_.opaque_path = true;
      state_ = State::opaque_path;
    }
    return std::nullopt;
  }

  Failure special_authority_slashes(int c) {
    state_ = State::special_authority_ignore_slashes;
    if (c == '/' && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return std::nullopt;
  }

  Failure special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::authority;
      --pointer_;
    }
    return std::nullopt;
  }

  Failure path_or_authority(int c) {
    if (c == '/') {
      state_ = State::authority;
    } else {
      state_ = State::path;
      --pointer_;
    }
    return std::nullopt;
  }

  Failure authority(int c) {
    if (c == '@') {
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char b : buffer_) {
        // Only the first colon separates the name from the password. The flag outlives a further
        // "@", so later text goes on filling the password.
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        percent_encode_byte(static_cast<unsigned char>(b), EncodeSet::userinfo,
                            password_token_seen_ ? url_.password : url_.username);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return Error{"credentials without a host"};
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_.push_back(static_cast<char>(c));
    }
    return std::nullopt;
  }

  Failure set_host(bool opaque) {
    auto parsed = parse_host(buffer_, opaque);
    if (!parsed) return Error{parsed.error()};
    url_.host = std::move(parsed).value();
    buffer_.clear();
    return std::nullopt;
  }

  Failure host(int c) {
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return Error{"missing host"};
      if (auto failure = set_host(!special())) return failure;
      state_ = State::port;
    } else if (ends_authority(c)) {
      --pointer_;
      if (special() && buffer_.empty()) return Error{"missing host"};
      if (auto failure = set_host(!special())) return failure;
      state_ = State::path_start;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(c));
    }
    return std::nullopt;
  }

  Failure port(int c) {
    if (is_ascii_digit(c)) {
      buffer_.push_back(static_cast<char>(c));
      return std::nullopt;
    }
    if (!ends_authority(c)) return Error{"invalid port"};
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        // Checked after each digit, so value stays below 655360 and cannot wrap however long the
        // digit run is.
        if (value > 65535) return Error{"port out of range"};
      }
      if (default_port(url_.scheme) != value) url_.port = static_cast<std::uint16_t>(value);
      buffer_.clear();
    }
    state_ = State::path_start;
    --pointer_;
    return std::nullopt;
  }

  // "file:" then "/" or "\\" twice leads to the host; anything else starts the path.
  Failure slash_or_path(int c, State on_slash) {
    if (c == '/' || c == '\\') {
      state_ = on_slash;
    } else {
      state_ = State::path;
      --pointer_;
    }
    return std::nullopt;
  }

  Failure file(int c) {
    url_.host = "";
    return slash_or_path(c, State::file_slash);
  }

  Failure file_slash(int c) { return slash_or_path(c, State::file_host); }

  Failure file_host(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_.push_back(static_cast<char>(c));
      return std::nullopt;
    }
    // Done for all the branches below, so that the next state sees the delimiter itself.
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C:/x": the drive letter is the first path segment, kept in the buffer.
      state_ = State::path;
    } else if (buffer_.empty()) {
      url_.host = "";
      state_ = State::path_start;
    } else {
      if (auto failure = set_host(false)) return failure;
      if (url_.host == "localhost") url_.host = "";
      state_ = State::path_start;
    }
    return std::nullopt;
  }

  // "?" opens the query and "#" the fragment, each present (and empty so far) from then on.
  bool open_query_or_fragment(int c) {
    if (c == '?') {
      url_.query = "";
      state_ = State::query;
      return true;
    }
    if (c == '#') {
      url_.fragment = "";
      state_ = State::fragment;
      return true;
    }
    return false;
  }

  Failure path_start(int c) {
    if (special()) {
      state_ = State::path;
      if (c != '/' && c != '\\') --pointer_;
    } else if (!open_query_or_fragment(c) && c != kEof) {
      state_ = State::path;
      if (c != '/') --pointer_;
    }
    return std::nullopt;
  }

  void shorten_path() {
    if (url_.scheme == "file" && segments_.size() == 1 && is_normalized_windows_drive_letter(segments_[0])) return;
    if (!segments_.empty()) segments_.pop_back();
  }

  Failure path(int c) {
    const bool slash = c == '/' || (special() && c == '\\');
    if (!(c == kEof || slash || c == '?' || c == '#')) {
      percent_encode_byte(static_cast<unsigned char>(c), EncodeSet::path, buffer_);
      return std::nullopt;
    }
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      // A dot segment that ends the path leaves an empty segment, which keeps the final slash:
      // "/a/b/.." becomes "/a/", not "/a".
      if (!slash) segments_.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) segments_.emplace_back();
    } else {
      if (url_.scheme == "file" && segments_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      segments_.push_back(std::move(buffer_));
    }
    buffer_.clear();
    // The result is not needed: after a slash the parser stays in path for the next segment, and
    // after kEof the loop ends.
    open_query_or_fragment(c);
    return std::nullopt;
  }

  Failure opaque_path(int c) {
    if (!open_query_or_fragment(c) && c != kEof) {
      percent_encode_byte(static_cast<unsigned char>(c), EncodeSet::c0_control, url_.path);
    }
    return std::nullopt;
  }

  // Gathered raw and encoded in one go when "#" or the end arrives. url_.query already holds "" by
  // then, set by open_query_or_fragment, so it can be dereferenced.
  Failure query(int c) {
    if (c == '#' || c == kEof) {
      *url_.query += percent_encode(buffer_, special() ? EncodeSet::special_query : EncodeSet::query);
      buffer_.clear();
      open_query_or_fragment(c);
    } else {
      buffer_.push_back(static_cast<char>(c));
    }
    return std::nullopt;
  }

  Failure fragment(int c) {
    if (c != kEof) percent_encode_byte(static_cast<unsigned char>(c), EncodeSet::fragment, *url_.fragment);
    return std::nullopt;
  }

  void finish() {
    if (!url_.opaque_path) {
      for (const std::string& segment : segments_) url_.path += "/" + segment;
    }
    std::string& href = url_.href;
    href = url_.scheme + ":";
    if (url_.host) {
      href += "//";
      if (!url_.username.empty() || !url_.password.empty()) {
        href += url_.username;
        if (!url_.password.empty()) href += ":" + url_.password;
        href += "@";
      }
      href += *url_.host;
      if (url_.port) href += ":" + std::to_string(*url_.port);
    } else if (!url_.opaque_path && segments_.size() > 1 && segments_[0].empty()) {
      // Keeps "//" at the start of the path from reading back as an authority.
      href += "/.";
    }
    href += url_.path;
    if (url_.query) href += "?" + *url_.query;
    if (url_.fragment) href += "#" + *url_.fragment;
  }

  std::string input_;
  // Signed, because handlers subtract from it to have bytes read again.
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::scheme_start;
  // Raw or encoded text of the part being read. A state finds it empty on entry, except that
  // scheme receives its first letter and path may receive a drive letter from file_host.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  bool special_ = false;  // the scheme is one of the special ones, known once it is read
  // Encoded path segments without their slashes. An empty last one stands for a closing slash.
  std::vector<std::string> segments_;
  Url url_;
};

}  // namespace

bool Url::special() const { return is_special_scheme(scheme); }

bool is_special_scheme(std::string_view scheme) {
  return std::any_of(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                     [&](const SpecialScheme& s) { return s.name == scheme; });
}

// nullopt means either an unknown scheme or one without a default port, as with "file".
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const SpecialScheme& s : kSpecialSchemes) {
    if (s.name == scheme) return s.port;
  }
  return std::nullopt;
}

Expected<Url> parse_url(std::string_view input) { return Parser(trim_input(to_valid_utf8(input))).run(); }

}  // namespace nookling::url
