#pragma once
// A benchmark's scratch folder: made under TMPDIR (/tmp when it is unset or empty), removed with
// all it holds when the object goes, and saying what kind of file system holds it. Our file
// functions sync what they write before renaming it into place; on a memory file system (tmpfs)
// a sync costs nothing and on a disk it costs what a user's dump pays, so a benchmark that writes
// files states which one it had (Where(): "in /tmp, ext4 (disk)").
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace bench {

// The kind of file system holding `path`: "tmpfs (memory)", "ext4 (disk)", and for one this
// does not know by name its magic number, as a disk.
inline std::string FileSystemOf(const std::string& path) {
  struct statfs about {};
  if (::statfs(path.c_str(), &about) != 0) return "unknown file system";
  struct Known {
    unsigned long magic;
    const char* name;
  };
  static constexpr Known kKnown[] = {
      {0x01021994, "tmpfs (memory)"}, {0x858458f6, "ramfs (memory)"}, {0xEF53, "ext4 (disk)"},
      {0x58465342, "xfs (disk)"},     {0x9123683E, "btrfs (disk)"},   {0x794c7630, "overlay (disk)"},
      {0x6969, "nfs (network)"},      {0x65735546, "fuse"},
  };
  const auto magic = static_cast<unsigned long>(about.f_type);
  for (const Known& k : kKnown)
    if (k.magic == magic) return k.name;
  char other[48];
  std::snprintf(other, sizeof other, "file system 0x%lx (disk)", magic);
  return other;
}

class TempFolder {
 public:
  // A new folder named prefix followed by six random characters.
  explicit TempFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    base_ = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = (std::filesystem::path(base_) / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + base_ + " (TMPDIR)");
    dir_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // "in <TMPDIR>, <its file system>".
  std::string Where() const { return "in " + base_ + ", " + FileSystemOf(dir_.string()); }

 private:
  std::string base_;
  std::filesystem::path dir_;
};

}  // namespace bench
