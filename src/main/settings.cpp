#include "src/main/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/whole_file.h"
#include "src/url/server_address.h"

#ifndef NOOKLING_DEFAULT_SERVER
#error "NOOKLING_DEFAULT_SERVER (the built-in relay service address) is set by the build"
#endif

namespace nookling {

std::string_view default_server_address() { return NOOKLING_DEFAULT_SERVER; }

namespace {

using Json = nlohmann::json;

// What a valid file gave; members it did not name keep the member defaults
// (opacity 1.0, interactive false).
struct FileSettings {
  std::string server;
  bool hidden = false;
  double opacity = 1.0;
  bool interactive = false;
};

enum class Field { Server, Hidden, Opacity, Interactive, Other };

Field field_named(std::string_view name) {
  if (name == "server") return Field::Server;
  if (name == "hidden") return Field::Hidden;
  if (name == "opacity") return Field::Opacity;
  if (name == "interactive") return Field::Interactive;
  return Field::Other;
}

// Reads the document as it streams by, without building it: the object form with each known
// member at most once, or the array form of two to four elements. Returning false stops the
// parse, which makes the file invalid.
class SettingsReader : public nlohmann::json_sax<Json> {
 public:
  std::optional<FileSettings> result() const {
    if (!complete_) return std::nullopt;
    return settings_;
  }

  bool null() override { return scalar(Kind::Null); }
  bool boolean(bool value) override {
    bool_value_ = value;
    return scalar(Kind::Bool);
  }
  bool number_integer(number_integer_t value) override { return number(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return number(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) override { return number(value); }
  bool string(string_t& value) override {
    string_value_ = &value;
    return scalar(Kind::String);
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Shape::Object); }
  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    current_ = field_named(name);
    if (current_ == Field::Other) return true;
    auto bit = 1u << static_cast<unsigned>(current_);
    if (seen_ & bit) return false;  // a member given twice
    seen_ |= bit;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Shape::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Kind { Null, Bool, Number, String, Container };
  enum class Shape { Object, Array };

  bool number(double value) {
    number_value_ = value;
    return scalar(Kind::Number);
  }

  bool open(Shape shape) {
    if (depth_ == 0) {
      top_ = shape;
    } else if (depth_ == 1 && !take(Kind::Container)) {
      return false;
    }
    ++depth_;
    return true;
  }

  bool close() {
    if (--depth_ > 0) return true;
    complete_ = top_ == Shape::Object ? (seen_ & 0b11) == 0b11 : elements_ >= 2;
    return complete_;
  }

  bool scalar(Kind kind) {
    if (depth_ == 0) return false;  // a lone string, number, ... is not a settings file
    return depth_ == 1 ? take(kind) : true;
  }

  // One value directly inside the top-level object or array.
  bool take(Kind kind) {
    Field field = current_;
    if (top_ == Shape::Array) {
      if (elements_ == 4) return false;  // a fifth element
      field = static_cast<Field>(elements_++);
      seen_ |= 1u << static_cast<unsigned>(field);
    }
    switch (field) {
      case Field::Server:
        if (kind != Kind::String) return false;
        settings_.server = *string_value_;
        return true;
      case Field::Hidden:
        if (kind != Kind::Bool) return false;
        settings_.hidden = bool_value_;
        return true;
      case Field::Opacity:
        if (kind != Kind::Number) return false;
        settings_.opacity = number_value_;
        return true;
      case Field::Interactive:
        if (kind != Kind::Bool) return false;
        settings_.interactive = bool_value_;
        return true;
      case Field::Other:
        return true;  // skipped, whatever it holds
    }
    return false;
  }

  std::size_t depth_ = 0;
  Shape top_ = Shape::Object;
  Field current_ = Field::Other;
  unsigned seen_ = 0;
  int elements_ = 0;
  bool complete_ = false;
  FileSettings settings_;
  bool bool_value_ = false;
  double number_value_ = 0;
  string_t* string_value_ = nullptr;
};

std::optional<FileSettings> read_settings_file(const std::filesystem::path& file) {
  auto bytes = read_whole_file(file, kMaxSettingsFileBytes);
  if (!bytes) return std::nullopt;
  // Only JSON white space may stand around the value. The reader builds nothing and keeps no
  // stack of its own, so members it skips may nest as deep as they like.
  if (starts_with_byte_order_mark(*bytes)) return std::nullopt;
  SettingsReader reader;
  bool parsed = Json::sax_parse(*bytes, &reader, Json::input_format_t::json, /*strict=*/true);
  if (!parsed) return std::nullopt;
  return reader.result();
}

// The normalised address, or the built-in one when the check refuses it.
std::string checked_server(std::string_view server) {
  if (auto valid = validate_server(server)) return std::move(valid).value();
  if (auto fallback = validate_server(default_server_address())) return std::move(fallback).value();
  return std::string(default_server_address());
}

double fixed_opacity(double opacity) {
  if (!std::isfinite(opacity)) return 1.0;
  return std::clamp(opacity, kMinOpacity, kMaxOpacity);
}

// Shortest text that reads back as the same double, with a fractional digit for whole values.
std::string number_text(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

Settings load_settings(const std::filesystem::path& settings_file) {
  Settings settings;  // the file defaults: interactive true when there is no valid file
  settings.server = std::string(default_server_address());
  if (auto file = read_settings_file(settings_file)) {
    settings.server = std::move(file->server);
    settings.hidden = file->hidden;
    settings.opacity = file->opacity;
    settings.interactive = file->interactive;
  }
  settings.server = checked_server(settings.server);
  settings.opacity = fixed_opacity(settings.opacity);
  return settings;
}

std::string settings_json(const Settings& settings) {
  std::string text = "{\"server\":";
  text += json_text(Json(settings.server));
  text += ",\"hidden\":";
  text += settings.hidden ? "true" : "false";
  text += ",\"opacity\":";
  text += number_text(settings.opacity);
  text += ",\"interactive\":";
  text += settings.interactive ? "true" : "false";
  text += '}';
  return text;
}

}  // namespace nookling
