#pragma once
// Told by a socket that its descriptor is about to be closed, while the
// number still names it, so that whoever polls the descriptor stops doing so.
namespace vz {

class DescriptorListener {
 public:
  virtual void DescriptorClosing(int fd) = 0;

 protected:
  ~DescriptorListener() = default;
};

}  // namespace vz
