// Stream sound, the sound information shown to the engine, engine-driven
// decoding and the entry points without an interface object, through the
// real library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SoundSession.h"

namespace vz {

namespace {

using soundtest::Session;

class StreamSound : public soundtest::WavSinkTest {
 protected:
  StreamSound() : WavSinkTest("stream-sound") {}
};

// A 16384-byte block (4096 stereo frames) whose every sample is `mark`.
std::vector<int16_t> Block(int mark) { return std::vector<int16_t>(8192, static_cast<int16_t>(mark)); }

TEST_F(StreamSound, UpdateSoundInfoShowsFormatGeometryAndValues) {
  Session s;
  EI_StreamSoundInfo format = {};
  StreamBufferInfo buffer = {};
  std::vector<uint32_t> values;
  const uint32_t* array = nullptr;
  s.h.engine.onSoundInfoChanged = [&](EI_StreamSoundInfo* f, StreamBufferInfo* b) {
    format = *f;
    buffer = *b;
    array = b->values;
    values.assign(b->values, b->values + b->valueCount);
  };
  unsigned long given[3] = {7, 9, 4000000000ul};
  s.h.library.Object()->updateSoundInfo(3, given);
  EXPECT_EQ(format.rateCode, 3);
  EXPECT_EQ(format.sampleSizeCode, 2);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(buffer.bufferBytes, 16384);
  EXPECT_EQ(buffer.bufferCount, 8);
  EXPECT_EQ(values, (std::vector<uint32_t>{7, 9, 4000000000u}));
  const uint32_t* kept = array;
  s.h.library.Object()->updateSoundInfo(0, nullptr);  // count 0: the array stays
  EXPECT_EQ(buffer.valueCount, 0);
  EXPECT_EQ(array, kept);
  EXPECT_EQ(s.h.engine.CountCalls("soundInfoChanged"), 2);
}

// The engine keeps at most eight blocks outstanding and pushes the next one
// from streamBufferPlayed, on its own thread, while the output thread writes.
TEST_F(StreamSound, EveryPushedBlockReachesTheSinkInOrderAndIsReportedOnce) {
  Session s;
  const int kBlocks = 40;
  int pushed = 0;
  auto push = [&] {
    std::vector<int16_t> block = Block(pushed + 1);
    EXPECT_EQ(s.S().SI_PlayStreamSoundBuffer(s.h.Handle(), block.data()), 1);
    ++pushed;
  };
  s.h.engine.onStreamBufferPlayed = [&] {
    if (pushed < kBlocks) push();
  };
  ASSERT_EQ(s.S().SI_OpenStreamSoundDevice(s.h.Handle()), 1);
  while (pushed < 8) push();
  // The feeder naps 150 ms whenever it finds nothing to write, so a busy
  // machine may need many rounds: the bound is generous, the usual run short.
  ASSERT_TRUE(s.h.TickUntil([&] { return s.h.engine.CountCalls("streamBufferPlayed") >= kBlocks; },
                            20000, 1))
      << "played " << s.h.engine.CountCalls("streamBufferPlayed") << ", pushed " << pushed;
  s.h.Tick(10);
  EXPECT_EQ(s.h.engine.CountCalls("streamBufferPlayed"), kBlocks);
  EXPECT_EQ(s.S().SI_CloseStreamSoundDevice(s.h.Handle()), 1);
  vzh::WavFile out = vzh::ReadWav(wav);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.rate, 22050u);
  EXPECT_EQ(out.channels, 2);
  ASSERT_EQ(out.Frames(), static_cast<size_t>(kBlocks) * 4096);
  for (int b = 0; b < kBlocks; ++b) {
    ASSERT_EQ(out.samples[static_cast<size_t>(b) * 8192], b + 1) << "block " << b;
    ASSERT_EQ(out.samples[static_cast<size_t>(b) * 8192 + 8191], b + 1) << "block " << b;
  }
  EXPECT_EQ(s.h.host.CountCalls("setSoundActive"), 2);
}

TEST_F(StreamSound, PauseHoldsTheBlocksAndCloseDropsLaterOnes) {
  Session s;
  ASSERT_EQ(s.S().SI_OpenStreamSoundDevice(s.h.Handle()), 1);
  EXPECT_EQ(s.S().SI_PauseSound(s.h.Handle()), 1);
  for (int i = 1; i <= 3; ++i) s.S().SI_PlayStreamSoundBuffer(s.h.Handle(), Block(i).data());
  for (int i = 0; i < 10; ++i) {
    s.h.Tick();
    vzh::SleepMs(30);
  }
  EXPECT_EQ(s.h.engine.CountCalls("streamBufferPlayed"), 0);
  EXPECT_EQ(vzh::WavFrames(wav), 0u);
  EXPECT_EQ(s.S().SI_ResumeSound(s.h.Handle()), 1);
  ASSERT_TRUE(
      s.h.TickUntil([&] { return s.h.engine.CountCalls("streamBufferPlayed") == 3; }, 1000, 2));
  EXPECT_EQ(vzh::WavFrames(wav), 3u * 4096);
  EXPECT_EQ(s.S().SI_StopSound(s.h.Handle()), 1);
  // The device is closed: a block has nowhere to go and is ignored.
  EXPECT_EQ(s.S().SI_PlayStreamSoundBuffer(s.h.Handle(), Block(9).data()), 1);
  s.h.Tick(10);
  vzh::SleepMs(50);
  EXPECT_EQ(s.h.engine.CountCalls("streamBufferPlayed"), 3);
  EXPECT_EQ(vzh::WavFrames(wav), 3u * 4096);
}

// Two library instances share the process-wide track: one keeps writing
// while the other replaces the track again and again.
TEST_F(StreamSound, TwoInstancesShareTheTrackSafely) {
  Session writer, opener;
  int pushed = 0;
  writer.h.engine.onStreamBufferPlayed = [&] {
    writer.S().SI_PlayStreamSoundBuffer(writer.h.Handle(), Block(++pushed).data());
  };
  ASSERT_EQ(writer.S().SI_OpenStreamSoundDevice(writer.h.Handle()), 1);
  for (int i = 0; i < 8; ++i)
    writer.S().SI_PlayStreamSoundBuffer(writer.h.Handle(), Block(++pushed).data());
  int opened = 0;
  const int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    // The writer's reopen makes it the fed object again; once its blocks
    // flow, the other instance replaces the track under the writes.
    writer.S().SI_CloseStreamSoundDevice(writer.h.Handle());
    opened += writer.S().SI_OpenStreamSoundDevice(writer.h.Handle());
    for (int i = 0; i < 8; ++i)
      writer.S().SI_PlayStreamSoundBuffer(writer.h.Handle(), Block(++pushed).data());
    int before = writer.h.engine.CountCalls("streamBufferPlayed");
    EXPECT_TRUE(writer.h.TickUntil(
        [&] { return writer.h.engine.CountCalls("streamBufferPlayed") > before; }, 1000, 1));
    opened += opener.S().SI_OpenStreamSoundDevice(opener.h.Handle());
    opener.S().SI_CloseStreamSoundDevice(opener.h.Handle());
  }
  EXPECT_EQ(opened, 2 * kRounds);
}

// The track and the output thread are process-wide: an instance that never
// opened the device must not pause, stop or end them under another's sound.
TEST_F(StreamSound, AnotherInstanceLeavesTheSoundPlaying) {
  Session playing;
  int pushed = 0;
  auto push = [&] {
    playing.S().SI_PlayStreamSoundBuffer(playing.h.Handle(), Block(++pushed).data());
  };
  ASSERT_EQ(playing.S().SI_OpenStreamSoundDevice(playing.h.Handle()), 1);
  for (int i = 0; i < 4; ++i) push();
  ASSERT_TRUE(playing.h.TickUntil(
      [&] { return playing.h.engine.CountCalls("streamBufferPlayed") == 4; }, 5000, 1));
  {
    Session idle;
    ASSERT_TRUE(idle.started);
    EXPECT_EQ(idle.S().SI_PauseSound(idle.h.Handle()), 1);
    EXPECT_EQ(idle.S().SI_StopSound(idle.h.Handle()), 1);
  }  // its sound object is deleted here
  for (int i = 0; i < 4; ++i) push();
  EXPECT_TRUE(playing.h.TickUntil(
      [&] { return playing.h.engine.CountCalls("streamBufferPlayed") == 8; }, 5000, 1));
  EXPECT_EQ(vzh::WavFrames(wav), 8u * 4096);
}

// The engine decodes by itself through the decoder library.
TEST_F(StreamSound, EngineDrivenDecodingDeliversTheAskedFormat) {
  std::string mp3 = vzh::MakeMp3(dir, "tone", 44100, 2, 0.5, "-b 128");
  std::vector<unsigned char> image;
  ASSERT_TRUE(!mp3.empty() && vzh::ReadFileBytes(mp3, &image));
  vzh::WavFile reference = soundtest::ReferenceDecode(mp3, dir);
  ASSERT_TRUE(reference.ok);
  struct Case {
    const char* what;
    EI_StreamSoundInfo format;
    size_t frames;  // expected, within a frame's worth of resampling
    int channels;
  } cases[] = {
      {"22050 mono", {3, 2, 1}, reference.Frames() / 2, 1},
      {"rate code 0: the stream's own rate", {0, 2, 2}, reference.Frames(), 2},
  };
  Session s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EI_StreamSoundInfo format = c.format;
    void* decoder = s.S().SI_CreateSoundDecompressor(s.h.Handle(), &format, 0);
    ASSERT_NE(decoder, nullptr);
    EI_StreamSoundDecompressorInfo info = {image.data(), static_cast<uint32_t>(image.size()), 0, 1};
    s.S().SI_SetupSoundDecompressor(s.h.Handle(), decoder, &info);
    std::vector<int16_t> pcm(1024 * 2);
    size_t total = 0;
    long n;
    while ((n = s.S().SI_DecompressSound(s.h.Handle(), decoder, pcm.data(), 1024)) > 0) {
      ASSERT_LE(n, 1024);
      total += static_cast<size_t>(n);
    }
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(c.frames), 2.0);
    s.S().SI_DestroySoundDecompressor(s.h.Handle(), decoder);
  }
}

TEST_F(StreamSound, WithoutAnInterfaceObjectEveryFunctionFails) {
  Session s;
  vzh::RecordingHost bare;  // registered with nothing
  VZ_Object handle = {s.h.Handle()->engine, &bare};
  VZ_Object noHost = {s.h.Handle()->engine, nullptr};
  for (VZ_Object* h : {&handle, &noHost}) {
    const SI_SoundControlFncs& f = s.S();
    unsigned char data[8] = {'M', 'T', 'h', 'd'};
    unsigned long id = 0;
    EXPECT_EQ(f.SI_CacheSound(h, data, 8, &id), 0);
    EXPECT_EQ(f.SI_CreateSoundDecompressor(h, nullptr, 0), nullptr);
    EXPECT_EQ(f.SI_CloseStreamSoundDevice(h), 0);
    EXPECT_EQ(f.SI_DecompressSound(h, nullptr, data, 1), -1);
    f.SI_DestroySoundDecompressor(h, nullptr);
    f.SI_FreeCachedSound(h, 0);
    EXPECT_EQ(f.SI_OpenStreamSoundDevice(h), 0);
    EXPECT_EQ(f.SI_PlaySound(h, data, 8, 1), 0);
    EXPECT_EQ(f.SI_PlayCachedSound(h, 0, 1), 0);
    EXPECT_EQ(f.SI_PlayStreamSoundBuffer(h, data), 0);
    f.SI_SetupSoundDecompressor(h, nullptr, nullptr);
    EXPECT_EQ(f.SI_StopSound(h), 0);
    EXPECT_EQ(f.SI_PauseSound(h), 0);
    EXPECT_EQ(f.SI_ResumeSound(h), 0);
  }
  EXPECT_EQ(bare.LogMessages().size(), 14u);  // each logged its name first
  EXPECT_EQ(bare.LogMessages()[7], "SI_PlaySound\r\n");
  EXPECT_EQ(bare.CountCalls("setSoundActive"), 0);
}

}  // namespace

}  // namespace vz
