#include "sound/synth/Resample.h"

#include <cstdint>

#include "sound/synth/NoteResampler.h"

namespace vz {

namespace {

// A source that lies whole in memory.
class WholeSource : public NoteResampler::Source {
 public:
  explicit WholeSource(const short* frames) : m_frames(frames) {}
  const short* Frames(uint64_t from, uint64_t) override { return m_frames + from; }

 private:
  const short* m_frames;
};

}  // namespace

unsigned long Upsample(const short* source, short* destination, unsigned long sourceCount,
                       unsigned long destinationCount, double ratio, unsigned long written) {
  WholeSource frames(source);
  NoteResampler resampler(ratio, sourceCount, destinationCount);
  // Asked past the last position, frames that land beyond it still
  // overwrite it.
  return static_cast<unsigned long>(resampler.Fill(frames, destination, 0, written));
}

void Downsample(const short* source, short* destination, unsigned long sourceCount,
                unsigned long destinationCount, double ratio) {
  WholeSource frames(source);
  NoteResampler resampler(ratio, sourceCount, destinationCount);
  resampler.Fill(frames, destination, 0, destinationCount);
}

}  // namespace vz
