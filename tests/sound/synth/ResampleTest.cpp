// The resamplers step through positions in integers; they must choose the
// same frame for every output position as a plain double accumulator that
// adds the ratio (or its reciprocal) once per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// A whole run resampled by ratio < 1, positions below `written` only;
// returns the end of the positions source frames reached.
unsigned long Upsample(const short* source, short* destination, unsigned long sourceCount,
                       unsigned long destinationCount, double ratio, unsigned long written = ~0ul) {
  WholeSource frames(source);
  NoteResampler resampler(ratio, sourceCount, destinationCount);
  return static_cast<unsigned long>(resampler.Fill(frames, destination, 0, written));
}

// A whole run resampled by ratio >= 1.
void Downsample(const short* source, short* destination, unsigned long sourceCount,
                unsigned long destinationCount, double ratio) {
  WholeSource frames(source);
  NoteResampler resampler(ratio, sourceCount, destinationCount);
  resampler.Fill(frames, destination, 0, destinationCount);
}

// The accumulator the integer stepping stands in for.
std::vector<short> ByDoubleSum(const std::vector<short>& source, size_t outputs, double ratio) {
  std::vector<short> out(outputs, -1);
  double position = 0;
  if (ratio < 1) {
    for (size_t i = 0; i < source.size(); ++i, position += ratio) {
      size_t at = size_t(long(position + 0.5));
      out[at < outputs - 1 ? at : outputs - 1] = source[i];
    }
  } else {
    double step = 1.0 / ratio;
    for (size_t j = 0; j < outputs; ++j, position += step) {
      size_t at = size_t(long(position + 0.5));
      out[j] = source[at < source.size() - 1 ? at : source.size() - 1];
    }
  }
  return out;
}

TEST(Resample, ChoosesTheFramesOfADoubleAccumulator) {
  struct Case {
    const char* why;
    double ratio;
    size_t outputs;
  } cases[] = {
      {"a 44100 Hz wave at its unity note: every second frame", 0.5, 5000},
      {"a typical pitch ratio below 1, long enough to cross many powers of two", 0.8908987181403393, 300000},
      {"a typical pitch ratio above 1", 1.122462048309373, 300000},
      {"a ratio whose additions round ties to even", 0.75 + 0x1p-40, 200000},
      {"a step of exactly a third", 3.0, 100000},
      {"a very low ratio: many frames per position", 0.0012345, 2000},
      {"a high ratio: each frame repeated", 37.5, 100000},
      {"ratio 1: a copy", 1.0, 1000},
      {"a single output", 0.3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    size_t frames = size_t(double(c.outputs) / c.ratio);
    std::vector<short> source(frames ? frames : 1);
    for (size_t i = 0; i < source.size(); ++i) source[i] = short(i * 7919u);  // no two neighbours alike
    std::vector<short> expected = ByDoubleSum(source, c.outputs, c.ratio);
    std::vector<short> actual(c.outputs, -1);
    if (c.ratio < 1)
      Upsample(source.data(), actual.data(), source.size(), c.outputs, c.ratio);
    else
      Downsample(source.data(), actual.data(), source.size(), c.outputs, c.ratio);
    size_t differ = 0;
    while (differ < c.outputs && actual[differ] == expected[differ]) ++differ;
    EXPECT_EQ(differ, c.outputs) << "first differing position";
    if (c.ratio >= 1) continue;
    // Filling only the first third: the same frames there, nothing after.
    size_t written = c.outputs / 3;
    std::vector<short> part(c.outputs, -1);
    EXPECT_EQ(Upsample(source.data(), part.data(), source.size(), c.outputs, c.ratio, written), written);
    for (size_t j = 0; j < c.outputs; ++j)
      ASSERT_EQ(part[j], j < written ? expected[j] : -1) << "position " << j << " of " << written << " written";
  }
}

// Up-sampling returns how far the source frames reached; positions past it
// are left as they were.
TEST(Resample, UpsampleReportsThePositionsReached) {
  std::vector<short> source{1, 2, 3, 4};
  std::vector<short> out(10, -7);
  EXPECT_EQ(Upsample(source.data(), out.data(), source.size(), out.size(), 0.5), 3u);
  EXPECT_EQ(out, (std::vector<short>{1, 3, 4, -7, -7, -7, -7, -7, -7, -7}));
  EXPECT_EQ(Upsample(source.data(), out.data(), 0, out.size(), 0.5), 0u);
}

// Range by range the resampler chooses the same frames as in one go: across
// runs that span many ranges, after ranges it skips (reading none of their
// frames) and after stepping back to an earlier range.
TEST(Resample, RangesContinueWhereThePreviousEnded) {
  struct Source : NoteResampler::Source {
    const std::vector<short>* frames;
    uint64_t read = 0;
    const short* Frames(uint64_t from, uint64_t count) override {
      read += count;
      return frames->data() + from;
    }
  };
  const double ratios[] = {0.8908987181403393, 1.122462048309373, 0.75 + 0x1p-40, 0.0012345, 37.5};
  for (double ratio : ratios) {
    SCOPED_TRACE(ratio);
    const size_t outputs = ratio < 0.01 ? 2000 : 60000;
    std::vector<short> frames(size_t(double(outputs) / ratio));
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = short(i * 7919u);
    std::vector<short> expected = ByDoubleSum(frames, outputs, ratio);
    Source source;
    source.frames = &frames;
    NoteResampler resampler(ratio, frames.size(), outputs);
    std::vector<short> out(outputs, -1);
    const size_t sizes[] = {1, 5, 4096, 777, 30000, 3};
    size_t at = 0;
    for (size_t step = 0; at < outputs; ++step) {
      size_t end = std::min(outputs, at + sizes[step % 6]);
      if (step == 3) {  // skipped
        uint64_t before = source.read;
        at = end;
        end = std::min(outputs, at + 10);
        resampler.Fill(source, out.data() + at, at, end);
        EXPECT_LE(source.read - before, size_t(10 / std::min(ratio, 1.0)) + 4) << "the skipped range read";
      } else {
        resampler.Fill(source, out.data() + at, at, end);
      }
      at = end;
    }
    std::vector<short> again(100, -1);
    resampler.Fill(source, again.data(), 1000, 1100);
    for (size_t j = 0; j < 100; ++j) ASSERT_EQ(again[j], expected[1000 + j]) << "after stepping back, position " << 1000 + j;
    for (size_t j = 0; j < outputs; ++j) {
      bool skipped = j >= 4102 && j < 4879;
      ASSERT_EQ(out[j], skipped ? -1 : expected[j]) << "position " << j;
    }
  }
}

}  // namespace

}  // namespace vz
