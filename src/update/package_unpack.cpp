/*
 * Reads a gzip-compressed tar archive from front to back and writes its files, folders and links
 * below a target folder. Unpacker::run takes one 512-byte header at a time, gathers the long names
 * and pax records that precede an entry, and hands the finished entry to place, which checks it
 * and then creates it. Headers and data come from the same stream, so each step must consume
 * exactly its bytes and padding, or the next header is read from the wrong spot. What was written
 * before an error stays on disk for the caller to remove.
 */
#include "src/update/package_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nookling::update {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kBlock = 512;
constexpr std::uint64_t kMaxHeaderData = 1 << 20;  // long names and pax records

// Reads the gzip stream of a file, block by block.
class GzipReader {
 public:
  explicit GzipReader(const fs::path& file) : file_(gzopen(file.c_str(), "rb")) {}
  ~GzipReader() {
    if (file_) gzclose(file_);
  }
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;
  bool open() const { return file_ != nullptr; }
  // After a read: false when the file was not gzip data (zlib would pass it through as it is).
  bool compressed() const { return gzdirect(file_) == 0; }
  // Exactly `size` bytes, or false (a truncated or corrupt stream).
  bool read(char* out, std::size_t size) {
    while (size > 0) {
      // gzread returns its count as an int, so each request is capped at 1 MiB; 0 means the stream
      // ended before `size` bytes came.
      const int got = gzread(file_, out, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 20)));
      if (got <= 0) return false;
      out += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  gzFile file_;
};

std::string field(const char* header, std::size_t at, std::size_t size) {
  const char* start = header + at;
  return std::string(start, strnlen(start, size));
}

// Leading spaces are skipped and a NUL or space ends the number: "0000644" gives 6*64 + 4*8 + 4 =
// 420. A blank field gives 0; a byte outside '0' to '7', as in the binary sizes GNU tar uses for
// huge files, gives nullopt.
std::optional<std::uint64_t> octal(const char* header, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  bool any = false;
  for (std::size_t i = at; i < at + size; ++i) {
    const char c = header[i];
    if (c == ' ' && !any) continue;
    if (c == '\0' || c == ' ') break;
    if (c < '0' || c > '7' || value > (UINT64_MAX >> 3)) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  return value;
}

// The sum runs over all 512 bytes as unsigned values, with the eight bytes of the checksum field
// itself counted as spaces. A block of zeros would sum to 8*32 = 256 against a stored 0, so run
// must look for the end block before it calls this.
bool checksum_holds(const char* header) {
  const auto stored = octal(header, 148, 8);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  }
  return stored && *stored == sum;
}

// Path components of an entry name: no absolute names, no "..", "." and empty parts dropped.
std::optional<std::vector<std::string>> components(const std::string& name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto end = name.find('/', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// A link target: relative, "../" only at its start, then plain names; and it must not climb
// above the package's top (`depth` is the link's folder depth below it).
bool link_stays_inside(const std::string& target, std::size_t depth) {
  if (target.empty() || target.front() == '/') return false;
  std::size_t ups = 0;
  bool named = false;
  std::size_t start = 0;
  while (start <= target.size()) {
    const auto end = target.find('/', start);
    const std::string part = target.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") {
      // A name before ".." might itself be a link to some other folder, and then counting the
      // steps up would prove nothing.
      if (named) return false;
      ++ups;
    } else if (part.empty() || part == ".") {
      if (end != std::string::npos || !named) return false;  // only a trailing "/" after a name
    } else {
      named = true;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // For the link bin/x the depth is 1: "../lib/y" goes up once and passes, "../../y" goes up twice
  // and is refused, and ".." alone fails for want of a name.
  return named && ups <= depth;
}

// Pax extended header records: "<length> <key>=<value>\n".
std::map<std::string, std::string> pax_records(const std::string& data) {
  std::map<std::string, std::string> records;
  std::size_t at = 0;
  while (at < data.size()) {
    const auto space = data.find(' ', at);
    if (space == std::string::npos) break;
    std::size_t length = 0;
    for (std::size_t i = at; i < space; ++i) {
      if (data[i] < '0' || data[i] > '9') return records;
      length = length * 10 + static_cast<std::size_t>(data[i] - '0');
      // Checked at each digit, so a long run of digits cannot overflow `length`.
      if (length > data.size()) return records;
    }
    // The length counts the whole record, its own digits and line break included: "12 path=a/b\n"
    // is 12 bytes and yields the 8 of "path=a/b". The required line break must lie after the
    // space, which keeps the subtraction below from going under zero.
    if (length == 0 || at + length > data.size() || data[at + length - 1] != '\n') break;
    const std::string record = data.substr(space + 1, at + length - space - 2);
    const auto equals = record.find('=');
    if (equals != std::string::npos) records[record.substr(0, equals)] = record.substr(equals + 1);
    at += length;
  }
  return records;
}

// A GNU long name or link is NUL-terminated (and may be NUL-padded); a NUL before its end stays
// in the value, to be refused with it.
std::string gnu_long_value(const std::string& data) {
  const auto end = data.find_last_not_of('\0');
  return end == std::string::npos ? std::string() : data.substr(0, end + 1);
}

// An entry name as an error shows it: NUL bytes written out.
std::string shown(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out;
}

constexpr std::string_view kTimedOut = "timed out";

// Good for one run: the stream position, the bytes written and the timeout flag carry over from
// entry to entry and are not reset.
class Unpacker {
 public:
  Unpacker(const fs::path& archive, const fs::path& target, std::string_view top, const UnpackLimits& limits)
      : in_(archive), target_(target), top_(top), limits_(limits) {}

  Status run() {
    if (!in_.open()) return fail("cannot open the package");
    std::array<char, kBlock> header{};
    std::optional<std::string> long_name, long_link;
    std::map<std::string, std::string> pax;
    std::size_t entries = 0;
    while (true) {
      if (out_of_time()) return fail(std::string(kTimedOut));
      if (!in_.read(header.data(), kBlock)) return fail("the package is truncated");
      if (!in_.compressed()) return fail("the package is not gzip-compressed");
      if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; })) return {};
      if (!checksum_holds(header.data())) return fail("the package is not a tar archive");
      // Headers for long names and pax records count as entries too.
      if (++entries > limits_.max_entries) return fail("the package has too many entries");
      const char type = header[156];
      const auto size = octal(header.data(), 124, 12);
      if (!size) return fail("an entry has an unreadable size");

      if (type == 'x' || type == 'g' || type == 'L' || type == 'K') {
        if (*size > kMaxHeaderData) return fail("an entry header is too large");
        std::string data(*size, '\0');
        if (!read_padded(data.data(), *size)) return fail("the package is truncated");
        // A global header ('g') is read past and dropped; the others wait for the next real entry.
        if (type == 'x') pax = pax_records(data);
        if (type == 'L') long_name = gnu_long_value(data);
        if (type == 'K') long_link = gnu_long_value(data);
        continue;
      }
      std::string name = field(header.data(), 0, 100);
      const std::string prefix = field(header.data(), 345, 155);
      // Only the POSIX magic, with its NUL, promises a name prefix here; old GNU headers have
      // "ustar " and use these bytes for other things. Prefix "a/b" and name "c" give "a/b/c".
      if (std::memcmp(header.data() + 257, "ustar\0", 6) == 0 && !prefix.empty()) name = prefix + "/" + name;
      // Later lines win: a pax path beats a GNU long name, which beats the header.
      if (long_name) name = *long_name;
      if (pax.count("path")) name = pax["path"];
      std::string link = field(header.data(), 157, 100);
      if (long_link) link = *long_link;
      if (pax.count("linkpath")) link = pax["linkpath"];
      // These values belong to one entry; kept, they would rename the next one too.
      long_name.reset();
      long_link.reset();
      pax.clear();

      const auto mode = octal(header.data(), 100, 8);
      if (auto done = place(type, name, link, *size, mode.value_or(0644)); !done) {
        if (timed_out_) return fail(std::string(kTimedOut));
        return fail("refused entry \"" + shown(name) + "\": " + done.error());
      }
    }
  }

 private:
  // Stays true once the deadline has passed.
  bool out_of_time() {
    timed_out_ = timed_out_ || limits_.now() > limits_.deadline;
    return timed_out_;
  }

  bool read_padded(char* out, std::uint64_t size) {
    if (!in_.read(out, size)) return false;
    std::array<char, kBlock> padding{};
    // Data fills whole blocks: 700 bytes leave 188 in the last one, so 324 are skipped; the outer
    // remainder turns 512 into 0 when the size fits exactly.
    const std::size_t rest = (kBlock - size % kBlock) % kBlock;
    return in_.read(padding.data(), rest);
  }

  // Creates the folders above an entry; none of them may be a link or anything but a folder.
  Status prepare_parents(const std::vector<std::string>& parts) {
    fs::path at = target_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      at /= parts[i];
      struct stat info {};
      // lstat shows the link itself; stat would follow a link made by an earlier entry, and files
      // could then land outside the target.
      if (lstat(at.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return fail("it lies under a link or a file");
      } else if (mkdir(at.c_str(), 0755) != 0) {
        return fail("cannot create its folder");
      }
    }
    return {};
  }

  Status place(char type, const std::string& name, const std::string& link, std::uint64_t size, std::uint64_t mode) {
    // The checks below read the whole value, the file system would stop at the NUL.
    if (name.find('\0') != std::string::npos || link.find('\0') != std::string::npos) {
      return fail("its name or link holds a NUL byte");
    }
    const auto parts = components(name);
    if (!parts || parts->empty() || (*parts)[0] != top_) return fail("it lies outside the package's folder");
    const std::vector<std::string> inner(parts->begin() + 1, parts->end());
    // A NUL type is the old tar mark for a regular file, the same as '0'.
    if (type != '0' && type != '\0' && type != '5' && type != '2') return fail("only files, folders and links are taken");
    // The data of a folder or link would not be read, and the next header would then be taken from
    // it.
    if (type != '0' && type != '\0' && size != 0) return fail("it carries data");
    // The top folder itself stands for the target, which exists already, so only a folder entry
    // may name it.
    if (inner.empty()) return type == '5' ? Status{} : fail("it replaces the package's folder");
    if (auto parents = prepare_parents(inner); !parents) return parents;
    fs::path path = target_;
    for (const auto& part : inner) path /= part;
    struct stat info {};
    const bool exists = lstat(path.c_str(), &info) == 0;

    if (type == '5') {
      if (exists) return S_ISDIR(info.st_mode) ? Status{} : fail("it exists already");
      return mkdir(path.c_str(), 0755) == 0 ? Status{} : fail("cannot create it");
    }
    if (exists) return fail("it exists already");
    if (type == '2') {
      if (!link_stays_inside(link, inner.size() - 1)) return fail("its link leads outside the package");
      return symlink(link.c_str(), path.c_str()) == 0 ? Status{} : fail("cannot create it");
    }
    // The declared size is what the loop below writes: a bomb is refused before its first byte.
    written_ += size;
    if (written_ > limits_.max_bytes) return fail("the package unpacks too large");
    // 0777 becomes 0755 and 0444 becomes 0644; set-user-id and the like are dropped, and the owner
    // can read and write.
    const mode_t file_mode = static_cast<mode_t>((mode & 0755) | 0600);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file_mode);
    if (fd < 0) return fail("cannot create it");
    std::vector<char> buffer(1 << 16);
    std::uint64_t left = size;
    bool ok = true;
    while (ok && left > 0) {
      if (out_of_time()) break;
      const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      ok = in_.read(buffer.data(), part) && ::write(fd, buffer.data(), part) == static_cast<ssize_t>(part);
      left -= part;
    }
    ok = ok && ::fchmod(fd, file_mode) == 0;  // the umask may have narrowed it
    ::close(fd);
    // Asked before `ok`, which can still be true when the loop stopped for the deadline.
    if (timed_out_) return fail(std::string(kTimedOut));
    if (!ok) return fail("cannot write it (or the package is truncated)");
    std::array<char, kBlock> padding{};
    return in_.read(padding.data(), (kBlock - size % kBlock) % kBlock) ? Status{} : fail("the package is truncated");
  }

  GzipReader in_;
  fs::path target_;
  std::string top_;
  UnpackLimits limits_;
  std::uint64_t written_ = 0;
  bool timed_out_ = false;
};

}  // namespace

Status unpack_package(const fs::path& archive, const fs::path& target, std::string_view top, const UnpackLimits& limits) {
  return Unpacker(archive, target, top, limits).run();
}

}  // namespace nookling::update
