// A full disk under one open file, for tests: while a TFullDisk lives, every descriptor the
// process holds open on `path` writes into /dev/full (each write fails with ENOSPC, as on a
// disk without space); reads through them return zeros. Destroying it (or Free) puts the
// real file back under the same descriptors.
//
//   TFullDisk full(dir + "/t.dat");   // the table's next flush fails
//   ...
//   full.Free();                      // writing works again
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace hv::testing {

class TFullDisk {
 public:
  explicit TFullDisk(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    const int full = ::open("/dev/full", O_RDWR | O_CLOEXEC);
    if (ec || full < 0) return;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code link_ec;
      if (std::filesystem::read_symlink(entry.path(), link_ec) != target || link_ec) continue;
      const int fd = std::stoi(entry.path().filename().string());
      const int saved = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (saved < 0) continue;
      if (::dup2(full, fd) < 0) {
        ::close(saved);
        continue;
      }
      swapped_.push_back({fd, saved});
    }
    ::close(full);
  }
  ~TFullDisk() { Free(); }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

  // How many descriptors write into /dev/full (0: the file was not open).
  size_t Descriptors() const { return swapped_.size(); }

  void Free() {
    for (const Swapped& s : swapped_) {
      ::dup2(s.saved, s.fd);
      ::close(s.saved);
    }
    swapped_.clear();
  }

 private:
  struct Swapped {
    int fd;
    int saved;
  };
  std::vector<Swapped> swapped_;
};

}  // namespace hv::testing
