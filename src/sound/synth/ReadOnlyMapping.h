#pragma once
// A whole file mapped read-only into memory. Pages are read from the file
// when first touched and are shared with every other process that maps the
// same file, so a large file costs neither a read at set-up nor a private
// copy. Unmapped when the object goes.
//
// The contents may lie at any address: read multi-byte fields with memcpy
// or byte by byte.
#include <cstddef>
#include <string>

namespace vz {

class ReadOnlyMapping {
 public:
  ReadOnlyMapping() : m_data(nullptr), m_size(0) {}
  ~ReadOnlyMapping() { Unmap(); }
  ReadOnlyMapping(const ReadOnlyMapping&) = delete;
  ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

  // Maps `path`, replacing what was mapped before; false (and nothing
  // mapped) when the file cannot be opened, is empty, or is larger than the
  // address space can take.
  bool Map(const std::string& path);
  void Unmap();
  // Lets go of the pages read so far, so that they no longer count as this
  // process's resident memory; they are read in again when touched.
  void ForgetResidentPages();

  const unsigned char* Data() const { return m_data; }
  const unsigned char* End() const { return m_data + m_size; }

 private:
  const unsigned char* m_data;  // null: nothing mapped
  size_t m_size;
};

}  // namespace vz
