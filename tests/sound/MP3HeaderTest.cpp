// MPEG audio frame headers and the stream estimate, on built images and on
// real files made by lame and sox, checked against mutagen's reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"
#include "sound/MP3Header.h"

namespace vz {

namespace {

// One raw four-byte header and what decoding it must yield. frameBits is the length of the whole
// frame in bits, header included, after rounding down to whole slots. Rejected rows expect zeros,
// except for channels, where -1 means the output was not written.
struct HeaderCase {
  const char* what;
  unsigned char bytes[4];
  int ok;
  int frameBits;
  unsigned short rate;
  int samplesPerFrame;
  int channels;
};

const HeaderCase kHeaders[] = {
    {"MPEG1 L3 128k 44100 joint stereo", {0xFF, 0xFB, 0x90, 0x44}, 1, 3336, 44100, 1152, 2},
    {"MPEG1 L3 padded", {0xFF, 0xFB, 0x92, 0x44}, 1, 3344, 44100, 1152, 2},
    {"MPEG1 L1 384k 48000 padded", {0xFF, 0xFF, 0xC6, 0x00}, 1, 3104, 48000, 384, 2},
    {"MPEG1 L2 192k 44100 mono", {0xFF, 0xFD, 0xA0, 0xC0}, 1, 5008, 44100, 1152, 1},
    {"MPEG2 L3 32k 22050 mono", {0xFF, 0xF3, 0x40, 0xC4}, 1, 832, 22050, 576, 1},
    {"MPEG2 L2 64k 22050", {0xFF, 0xF5, 0x80, 0x00}, 1, 3336, 22050, 1152, 2},
    {"MPEG2.5 L3 16k 8000 mono", {0xFF, 0xE3, 0x28, 0xC4}, 1, 1152, 8000, 576, 1},
    {"MPEG2.5 L3 32k 11025 stereo", {0xFF, 0xE3, 0x40, 0x64}, 1, 1664, 11025, 576, 2},
    {"no sync", {0xFE, 0xFB, 0x90, 0x44}, 0, 0, 0, 0, -1},
    {"short sync", {0xFF, 0xDB, 0x90, 0x44}, 0, 0, 0, 0, -1},
    {"reserved version", {0xFF, 0xEB, 0x90, 0x44}, 0, 0, 0, 0, -1},
    {"reserved layer", {0xFF, 0xF9, 0x90, 0x44}, 0, 0, 0, 0, -1},
    {"free format", {0xFF, 0xFB, 0x00, 0x44}, 0, 0, 0, 0, -1},
    {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x44}, 0, 0, 0, 0, -1},
    {"rate index 3", {0xFF, 0xFB, 0x9C, 0x44}, 0, 0, 0, 0, -1},
};

TEST(MP3Header, DecodesTheHeaderTable) {
  for (const HeaderCase& c : kHeaders) {
    SCOPED_TRACE(c.what);
    // The starting values match no expected result, so an output the decoder forgets to set shows
    // up. On rejection the 77s must have become 0 while channels keeps its -1.
    int bits = 77, perFrame = 77, channels = -1;
    unsigned short rate = 77;
    EXPECT_EQ(DecodeHeader(c.bytes, &bits, &rate, &perFrame, &channels), c.ok);
    EXPECT_EQ(bits, c.frameBits);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(perFrame, c.samplesPerFrame);
    EXPECT_EQ(channels, c.channels);  // untouched (-1) on rejection
  }
}

const unsigned char kMpeg1Frame[4] = {0xFF, 0xFB, 0x90, 0x44};  // 417 bytes, 1152 samples
// Shorter than the 128-byte ID3v1 tag, so a tag wrongly counted as sound changes the frame total;
// with 417-byte frames it would vanish in the rounding.
const unsigned char kMpeg25Frame[4] = {0xFF, 0xE3, 0x18, 0xC4};  // 72 bytes, 576 samples, mono

// `count` frames with the given header, optional bytes before and after.
std::vector<unsigned char> Frames(int count, const std::string& before = "",
                                  const std::string& after = "",
                                  const unsigned char* header = kMpeg1Frame) {
  // The frame size comes from the decoder under test, so these images are only as right as the
  // header table's results. The header must be a decodable one: a rejected header gives 0 bits,
  // and the copy below would then write past the image.
  int bits = 0, perFrame = 0, channels = 0;
  unsigned short rate = 0;
  DecodeHeader(header, &bits, &rate, &perFrame, &channels);
  std::vector<unsigned char> image(before.begin(), before.end());
  for (int i = 0; i < count; ++i) {
    size_t at = image.size();
    // The 0x11 filler holds no 0xFF, so a sync can only be found at a real frame start or in the
    // bytes put before and after.
    image.resize(at + static_cast<size_t>(bits / 8), 0x11);
    std::memcpy(&image[at], header, 4);
  }
  image.insert(image.end(), after.begin(), after.end());
  return image;
}

struct Found {
  int ok = 0;
  unsigned long samples = 0;
  unsigned short rate = 0;
  int channels = 0;
};

Found Scan(const std::vector<unsigned char>& image) {
  Found f;
  f.ok = GetMP3SoundInfo(image.data(), image.size(), &f.samples, &f.rate, &f.channels);
  return f;
}

// The expected count is whole frames times samples per frame. Ten 72-byte frames are 720 bytes; a
// tag that is not last leaves 849 bytes, and 849 / 72 cuts to 11 frames, or 11 * 576 = 6336
// samples. Three 417-byte frames plus 200 bytes cut to 3, or 3456.
TEST(MP3Header, EstimatesFromTheFirstConfirmedFrame) {
  std::string tag = "TAG" + std::string(125, 'x');
  // A lone 0xFF followed by a decodable header that the next frame does not
  // confirm: the scan passes over it.
  std::string falseSync("\xFF\xFB\x90\x44zz", 6);
  // 416 bytes for a 417-byte frame. The one-frame case shows that a frame ending exactly at the
  // end of the image needs no successor to confirm it; one byte less must fail.
  std::vector<unsigned char> overrun = Frames(1);
  overrun.pop_back();
  struct Case {
    const char* what;
    std::vector<unsigned char> image;
    int ok;
    unsigned long samples;
    unsigned short rate = 44100;
    int channels = 2;
  } cases[] = {
      {"one frame, exactly the image", Frames(1), 1, 1152},
      {"100 frames and an ID3v1 tag", Frames(100, "", tag), 1, 115200},
      // With 72-byte frames the tag would count as one more frame.
      {"small frames and an ID3v1 tag", Frames(10, "", tag, kMpeg25Frame), 1, 5760, 8000, 1},
      {"a tag not at the very end counts", Frames(10, "", tag + "z", kMpeg25Frame), 1, 6336,
       8000, 1},
      {"junk and a false sync in front", Frames(10, "junk" + falseSync), 1, 11520},
      {"a partial frame at the end counts down", Frames(3, "", std::string(200, 'z')), 1, 3456},
      {"a frame that overruns the image", overrun, 0, 0},
      {"three bytes", std::vector<unsigned char>{0xFF, 0xFB, 0x90}, 0, 0},
      {"no frame at all", std::vector<unsigned char>(5000, 0x42), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Found f = Scan(c.image);
    EXPECT_EQ(f.ok, c.ok);
    // On failure only the return value is checked; the other outputs are left open.
    if (c.ok) {
      EXPECT_EQ(f.samples, c.samples);
      EXPECT_EQ(f.rate, c.rate);
      EXPECT_EQ(f.channels, c.channels);
    }
  }
}

TEST(MP3Header, RejectsRiffAndAsfContainers) {
  for (const char* magic : {"RIFF", "riff", "RiFf"}) {
    // Five valid frames follow the magic, so the container check alone can refuse the image, in
    // upper, lower or mixed case. Other leading bytes, such as "junk" above, are skipped instead.
    std::vector<unsigned char> image = Frames(5, magic);
    EXPECT_EQ(Scan(image).ok, 0) << magic;
  }
  const unsigned char asf[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  std::vector<unsigned char> image(asf, asf + 16);
  std::vector<unsigned char> frames = Frames(5);
  image.insert(image.end(), frames.begin(), frames.end());
  EXPECT_EQ(Scan(image).ok, 0);
  // An empty image must be refused before the data or any of the null outputs is touched.
  EXPECT_EQ(GetMP3SoundInfo(nullptr, 0, nullptr, nullptr, nullptr), 0);
}

// mutagen's reading of a CBR file: rate, channels and length in samples.
bool Mutagen(const std::string& path, unsigned* rate, int* channels, double* samples) {
  std::string command =
      "/usr/bin/python3 -c \"import sys; from mutagen.mp3 import MP3; i = MP3(sys.argv[1]).info; "
      "print(i.sample_rate, i.channels, i.length * i.sample_rate)\" '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  int n = std::fscanf(pipe, "%u %d %lf", rate, channels, samples);
  // pclose comes first so that the pipe is closed even when the parse fell short. A Python
  // failure, such as a missing mutagen, gives a non-zero exit status and so false.
  return pclose(pipe) == 0 && n == 3;
}

TEST(MP3Header, RealFilesAgreeWithMutagen) {
  std::string dir = vzh::MakeTempDir("mp3header");
  ASSERT_FALSE(dir.empty());
  struct File {
    const char* name;
    int rate, channels;
    const char* lame;
    int samplesPerFrame;
  } files[] = {
      {"mpeg1-44100-stereo", 44100, 2, "-b 128 -t", 1152},
      {"mpeg1-48000-joint", 48000, 2, "-b 160 -m j -t", 1152},
      {"mpeg1-32000-mono", 32000, 1, "-b 64 -m m -t", 1152},
      {"mpeg2-22050-mono", 22050, 1, "-b 32 -t", 576},
      {"mpeg2-24000-stereo", 24000, 2, "-b 64 -m s -t", 576},
      {"mpeg25-8000-mono", 8000, 1, "-b 16 -t", 576},
      {"mpeg25-12000-mono", 12000, 1, "-b 16 -t", 576},
      {"id3v2-in-front", 44100, 2, "-b 128 -t --id3v2-only --pad-id3v2-size 500 --tt Front", 1152},
      {"id3v1-at-the-end", 44100, 1, "-b 64 -m m -t --id3v1-only --tt End", 1152},
  };
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    std::string path = vzh::MakeMp3(dir, f.name, f.rate, f.channels, 1.0, f.lame);
    ASSERT_FALSE(path.empty()) << "sox or lame failed";
    std::vector<unsigned char> image;
    ASSERT_TRUE(vzh::ReadFileBytes(path, &image));
    unsigned reference = 0;
    int referenceChannels = 0;
    double referenceSamples = 0;
    ASSERT_TRUE(Mutagen(path, &reference, &referenceChannels, &referenceSamples));
    Found found = Scan(image);
    ASSERT_EQ(found.ok, 1);
    EXPECT_EQ(found.rate, reference);
    // Also compared with the requested rate, which shows that lame did not resample the tone.
    EXPECT_EQ(found.rate, f.rate);
    EXPECT_EQ(found.channels, referenceChannels);
    // Padded frames make the first frame's size a slight underestimate of
    // the average; within one frame for a second of sound.
    EXPECT_NEAR(static_cast<double>(found.samples), referenceSamples, f.samplesPerFrame);
    // The estimate is made of whole frames, so it must divide evenly.
    EXPECT_EQ(found.samples % f.samplesPerFrame, 0u);
  }

  // A WAV file of the same tone, and an MP3 cut to three bytes.
  std::string wav = dir + "/tone.wav";
  ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 '" + wav + "' synth 0.2 sine 440").c_str()), 0);
  std::vector<unsigned char> riff;
  ASSERT_TRUE(vzh::ReadFileBytes(wav, &riff));
  EXPECT_EQ(Scan(riff).ok, 0);
  std::vector<unsigned char> mp3;
  ASSERT_TRUE(vzh::ReadFileBytes(dir + "/mpeg1-44100-stereo.mp3", &mp3));
  // One byte short of a header, though the file itself scanned well above.
  mp3.resize(3);
  EXPECT_EQ(Scan(mp3).ok, 0);
  vzh::RemoveTree(dir);
}

}  // namespace

}  // namespace vz
