#include "sound/synth/ReadOnlyMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

namespace vz {

bool ReadOnlyMapping::Map(const std::string& path) {
  Unmap();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  void* data = MAP_FAILED;
  // off_t is 64 bits; on a 32-bit process size_t is not.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      uint64_t(st.st_size) <= uint64_t(std::numeric_limits<size_t>::max()))
    data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED) return false;
  m_data = static_cast<const unsigned char*>(data);
  m_size = size_t(st.st_size);
  return true;
}

void ReadOnlyMapping::ForgetResidentPages() {
  // The pages stay in the page cache; the mapping only lets go of them and
  // faults them in again when they are read.
  if (m_data != nullptr) madvise(const_cast<unsigned char*>(m_data), m_size, MADV_DONTNEED);
}

void ReadOnlyMapping::Unmap() {
  if (m_data != nullptr) munmap(const_cast<unsigned char*>(m_data), m_size);
  m_data = nullptr;
  m_size = 0;
}

}  // namespace vz
