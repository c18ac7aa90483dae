// Writes the asset table of the built web application as C++ source:
//   nookling_asset_table_gen <dist dir> <output .cpp> <output depfile> [<function name>]
// The source defines `const EmbeddedAssets& <function name>()` (default embedded_assets).
// Every file under <dist dir> becomes one entry keyed by its absolute path under the app origin,
// stored as one Brotli stream. The start page must load exactly one module script and no inline
// script; that script's SHA-256 goes into the table for the page policy.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/content_types.h"

namespace fs = std::filesystem;

namespace {

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Entry {
  std::string key;  // "/assets/index-abc.js"
  fs::path file;
  std::string plain;
  std::string compressed;
  std::string_view content_type;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BuildError("cannot read " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw BuildError("cannot read " + file.string());
  return std::move(bytes).str();
}

BrotliEncoderMode mode_for(std::string_view content_type) {
  if (content_type.starts_with("text/") || content_type.ends_with("json") ||
      content_type.ends_with("xml") || content_type == "image/svg+xml") {
    return BROTLI_MODE_TEXT;
  }
  if (content_type.starts_with("font/")) return BROTLI_MODE_FONT;
  return BROTLI_MODE_GENERIC;
}

std::string compress(const Entry& entry) {
  std::string out(BrotliEncoderMaxCompressedSize(entry.plain.size()), '\0');
  if (out.empty()) out.resize(entry.plain.size() + 1024);
  std::size_t size = out.size();
  const bool ok = BrotliEncoderCompress(
      BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, mode_for(entry.content_type), entry.plain.size(),
      reinterpret_cast<const std::uint8_t*>(entry.plain.data()), &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (!ok) throw BuildError("Brotli compression failed for " + entry.file.string());
  out.resize(size);
  return out;
}

std::string script_hash(std::string_view plain) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), digest);
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The value of attribute `name` in the attribute text of one tag, if present.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  const std::string lowered = lower(tag);
  std::size_t at = 0;
  while ((at = lowered.find(name, at)) != std::string::npos) {
    const bool starts_word = at > 0 && std::isspace(static_cast<unsigned char>(lowered[at - 1]));
    std::size_t after = at + name.size();
    at = after;
    if (!starts_word) continue;
    while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
    if (after >= tag.size() || tag[after] != '=') {
      const bool bare = after >= tag.size() || std::isspace(static_cast<unsigned char>(tag[after])) ||
                        tag[after] == '>' || tag[after] == '/';
      if (bare) return std::string();
      continue;
    }
    ++after;
    while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
    if (after >= tag.size()) return std::string();
    if (tag[after] == '"' || tag[after] == '\'') {
      const auto close = tag.find(tag[after], after + 1);
      if (close == std::string_view::npos) return std::string(tag.substr(after + 1));
      return std::string(tag.substr(after + 1, close - after - 1));
    }
    std::size_t end = after;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return std::string(tag.substr(after, end - after));
  }
  return std::nullopt;
}

// The table key of the module script that the start page loads.
std::string find_module_script(const std::string& page) {
  const std::string lowered = lower(page);
  std::vector<std::string> module_sources;
  std::size_t at = 0;
  while ((at = lowered.find("<script", at)) != std::string::npos) {
    const auto tag_end = lowered.find('>', at);
    if (tag_end == std::string::npos) throw BuildError("index.html: unterminated <script> tag");
    const std::string_view tag(page.data() + at + 7, tag_end - at - 7);
    const auto close = lowered.find("</script", tag_end);
    const std::string_view body =
        std::string_view(page).substr(tag_end + 1, (close == std::string::npos ? page.size() : close) - tag_end - 1);
    const auto src = attribute(tag, "src");
    if (!src) {
      if (body.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        throw BuildError("index.html holds an inline script, which the page policy would block");
      }
    } else if (const auto type = attribute(tag, "type"); type && lower(*type) == "module") {
      module_sources.push_back(*src);
    }
    at = tag_end;
  }
  if (module_sources.size() != 1) {
    throw BuildError("index.html must load exactly one module script, found " + std::to_string(module_sources.size()));
  }
  std::string key = module_sources.front();
  key = key.substr(0, key.find_first_of("?#"));
  if (key.starts_with("./")) key.erase(0, 1);
  if (!key.starts_with("/")) key.insert(key.begin(), '/');
  return key;
}

std::string cpp_string_literal_lines(std::string_view bytes) {
  static constexpr std::size_t kLineWidth = 100;
  std::string out;
  out.reserve(bytes.size() * 3 + bytes.size() / kLineWidth * 4 + 4);
  std::size_t line = 0;
  out += "    \"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (line >= kLineWidth) {
      out += "\"\n    \"";
      line = 0;
    }
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\' && byte != '?') {
      out.push_back(c);
      ++line;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      out += escaped;
      line += 4;
    }
  }
  out += "\"";
  return out;
}

std::string depfile_escape(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

void write_file(const fs::path& file, const std::string& text) {
  const fs::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw BuildError("cannot write " + temporary.string());
  }
  fs::rename(temporary, file);
}

bool is_identifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  return std::ranges::all_of(name, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

int run(const fs::path& dist, const fs::path& output, const fs::path& depfile, const std::string& function) {
  if (!is_identifier(function)) throw BuildError("not a function name: " + function);
  if (!fs::is_directory(dist)) {
    throw BuildError("the built web app is missing: " + dist.string() + " is not a directory (run npm run build in ui/)");
  }
  std::vector<Entry> entries;
  std::vector<std::string> directories{fs::absolute(dist).string()};
  for (auto it = fs::recursive_directory_iterator(dist); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) {
      directories.push_back(fs::absolute(it->path()).string());
    } else if (it->is_regular_file()) {
      Entry entry;
      entry.file = it->path();
      entry.key = "/" + fs::relative(it->path(), dist).generic_string();
      entry.content_type = nookling::config::content_type_for_path(entry.key);
      entries.push_back(std::move(entry));
    }
  }
  std::ranges::sort(entries, {}, &Entry::key);

  const auto start_page = std::ranges::find(entries, std::string("/index.html"), &Entry::key);
  if (start_page == entries.end()) throw BuildError("the built web app has no index.html in " + dist.string());
  for (auto& entry : entries) entry.plain = read_file(entry.file);

  const std::string script_key = find_module_script(start_page->plain);
  const auto script = std::ranges::find(entries, script_key, &Entry::key);
  if (script == entries.end()) {
    throw BuildError("index.html loads " + script_key + ", which is not in " + dist.string());
  }
  const std::string hash = script_hash(script->plain);

  // Quality 11 is slow on the large images; each file compresses on its own thread.
  std::vector<std::future<std::string>> jobs;
  for (const auto& entry : entries) jobs.push_back(std::async(std::launch::async, compress, std::cref(entry)));
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].compressed = jobs[i].get();

  std::string source;
  source += "// Generated by nookling_asset_table_gen from the built web app. Do not edit.\n";
  source += "#include \"config/embedded_assets.h\"\n\nnamespace nookling::config {\nnamespace {\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    source += "// " + entries[i].key + "\n";
    source += "const unsigned char kAsset" + std::to_string(i) + "[] =\n";
    source += cpp_string_literal_lines(entries[i].compressed) + ";\n\n";
  }
  source += "const Asset kAssets[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    source += "    {" + cpp_string_literal_lines(entry.key).substr(4) + ", {kAsset" + std::to_string(i) + ", " +
              std::to_string(entry.compressed.size()) + "}, " + std::to_string(entry.plain.size()) + ", \"" +
              std::string(entry.content_type) + "\"},\n";
  }
  source += "};\n\n}  // namespace\n\n";
  source += "const EmbeddedAssets& " + function + "() {\n";
  source += "  static const EmbeddedAssets table{kAssets, " + cpp_string_literal_lines(script_key).substr(4) +
            ", \"" + hash + "\"};\n";
  source += "  return table;\n}\n\n}  // namespace nookling::config\n";

  std::string deps = depfile_escape(fs::absolute(output).string()) + ":";
  for (const auto& entry : entries) deps += " \\\n  " + depfile_escape(fs::absolute(entry.file).string());
  for (const auto& directory : directories) deps += " \\\n  " + depfile_escape(directory);
  deps += "\n";

  write_file(output, source);
  write_file(depfile, deps);
  std::size_t stored = 0, plain = 0;
  for (const auto& entry : entries) stored += entry.compressed.size(), plain += entry.plain.size();
  std::cout << "asset table: " << entries.size() << " files, " << stored << " bytes stored for " << plain
            << " plain; script " << script_key << " " << hash << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: nookling_asset_table_gen <dist dir> <output .cpp> <output depfile> [<function name>]\n";
    return 2;
  }
  try {
    return run(argv[1], argv[2], argv[3], argc == 5 ? argv[4] : "embedded_assets");
  } catch (const std::exception& error) {
    std::cerr << "nookling_asset_table_gen: error: " << error.what() << "\n";
    return 1;
  }
}
