#pragma once
// ASCII character classes as URLs use them: locale-free, and false for every byte above 0x7F
// (a plain char holding such a byte is negative) and for the parser's end-of-input marker.
namespace nookling {

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(int c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr int hex_digit_value(int c) { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
constexpr char ascii_lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c); }

}  // namespace nookling
