// sf2dls: converts a SoundFont 2 file into a DLS level-1 instrument set for
// the melody synthesizer.
//   sf2dls input.sf2 output.dls
#include <cstdio>
#include <fstream>

#include "Convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sf2dls input.sf2 output.dls\n");
    return 2;
  }
  vzh::sf2::File file;
  std::string error;
  if (!vzh::sf2::Read(argv[1], &file, &error)) {
    std::fprintf(stderr, "sf2dls: %s\n", error.c_str());
    return 1;
  }
  vzh::dls::Set set = vzh::sf2::Convert(file);
  std::vector<uint8_t> image = vzh::dls::Write(set);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  if (!out) {
    std::fprintf(stderr, "sf2dls: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("sf2dls: %zu instruments, %zu waves, %zu bytes written to %s\n",
              set.instruments.size(), set.waves.size(), image.size(), argv[2]);
  return 0;
}
