// Writes the asset table of the built web application as C++ source:
//   nookling_asset_table_gen <dist dir> <output .cpp> <output depfile> [<function name>]
// The source defines `const EmbeddedAssets& <function name>()` (default embedded_assets).
// Every file under <dist dir> becomes one entry keyed by its absolute path under the app origin,
// stored as one Brotli stream. There must be a start page (index.html); every HTML page must load
// exactly one module script of the build and no inline script, and everything it links (module
// preloads, style sheets, icons) must be in the build. Each page's script and its SHA-256 go into
// the table for that page's policy.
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

// A URL of a page's tag as a table key: without query or fragment, absolute under the origin.
std::string table_key(std::string url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (url.starts_with("./")) url.erase(0, 1);
  if (!url.starts_with("/")) url.insert(url.begin(), '/');
  return url;
}

struct PageLoads {
  std::string script;              // table key of the one module script
  std::vector<std::string> links;  // table keys of the files its <link> tags name
};

// What one HTML page (`name` is its table key, for messages) loads, checked against the rules.
PageLoads page_loads(const std::string& name, const std::string& page) {
  const std::string lowered = lower(page);
  PageLoads loads;
  std::vector<std::string> module_sources;
  std::size_t at = 0;
  while ((at = lowered.find("<script", at)) != std::string::npos) {
    const auto tag_end = lowered.find('>', at);
    if (tag_end == std::string::npos) throw BuildError(name + ": unterminated <script> tag");
    const std::string_view tag(page.data() + at + 7, tag_end - at - 7);
    const auto close = lowered.find("</script", tag_end);
    const std::string_view body =
        std::string_view(page).substr(tag_end + 1, (close == std::string::npos ? page.size() : close) - tag_end - 1);
    const auto src = attribute(tag, "src");
    if (!src) {
      if (body.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        throw BuildError(name + " holds an inline script, which the page policy would block");
      }
    } else if (const auto type = attribute(tag, "type"); type && lower(*type) == "module") {
      module_sources.push_back(*src);
    }
    at = tag_end;
  }
  if (module_sources.size() != 1) {
    throw BuildError(name + " must load exactly one module script, found " + std::to_string(module_sources.size()));
  }
  loads.script = table_key(module_sources.front());
  at = 0;
  while ((at = lowered.find("<link", at)) != std::string::npos) {
    const auto tag_end = lowered.find('>', at);
    if (tag_end == std::string::npos) throw BuildError(name + ": unterminated <link> tag");
    // Addresses with a scheme (data:, https:) are the page policy's to judge, not the build's.
    const auto href = attribute(std::string_view(page.data() + at + 5, tag_end - at - 5), "href");
    if (href && href->find(':') >= href->find('/')) loads.links.push_back(table_key(*href));
    at = tag_end;
  }
  return loads;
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

  const auto in_build = [&](const std::string& key) { return std::ranges::find(entries, key, &Entry::key) != entries.end(); };
  if (!in_build("/index.html")) {
    throw BuildError("the built web app has no index.html in " + dist.string());
  }
  for (auto& entry : entries) entry.plain = read_file(entry.file);

  struct Page {
    std::string page, script, hash;
  };
  std::vector<Page> pages;
  for (const auto& entry : entries) {
    if (entry.content_type != "text/html") continue;
    const PageLoads loads = page_loads(entry.key.substr(1), entry.plain);
    for (const auto& linked : loads.links) {
      if (!in_build(linked)) throw BuildError(entry.key.substr(1) + " links " + linked + ", which is not in " + dist.string());
    }
    const auto script = std::ranges::find(entries, loads.script, &Entry::key);
    if (script == entries.end()) {
      throw BuildError(entry.key.substr(1) + " loads " + loads.script + ", which is not in " + dist.string());
    }
    pages.push_back({entry.key, loads.script, script_hash(script->plain)});
  }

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
  source += "};\n\n";
  source += "const PageScript kPages[] = {\n";
  for (const auto& page : pages) {
    source += "    {" + cpp_string_literal_lines(page.page).substr(4) + ", " +
              cpp_string_literal_lines(page.script).substr(4) + ", \"" + page.hash + "\"},\n";
  }
  source += "};\n\n}  // namespace\n\n";
  source += "const EmbeddedAssets& " + function + "() {\n";
  source += "  static const EmbeddedAssets table{kAssets, kPages};\n";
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
            << " plain\n";
  for (const auto& page : pages) std::cout << "  " << page.page << ": script " << page.script << " " << page.hash << "\n";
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
