#pragma once
// A reader of one kind of melody chunk. The decoder reads each chunk's
// identifier and length and offers the chunk to its parsers in turn; the
// first that knows the identifier reads the chunk's body.
#include <cstdint>

namespace vz {

class MelodyParser {
 public:
  virtual ~MelodyParser() = default;
  // Reads the body of a chunk of `id` and `length`; false, with nothing
  // read, when `id` is not a chunk of this kind.
  virtual bool ReadChunk(uint32_t id, uint32_t length) = 0;
};

}  // namespace vz
