// The melody demo: a standard MIDI file and an MFi melody played through
// SI_PlaySound by `vzhost play`, rendered into WAV files. Without VZ_DLS the
// scenario makes a small instrument set of its own.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "harness/MelodyFixtures.h"
#include "harness/SoundFixtures.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/DemoFiles.h"
#include "vzhost/Invocation.h"

namespace {

int RunCommand(const char* name, const std::vector<std::string>& args) {
  const vzh::Command* command = vzh::FindCommand(name);
  if (command == nullptr) {
    vzh::Print("no '%s' command in this vzhost\n", name);
    return vzh::kUsage;
  }
  return command->run(vzh::Invocation(*command, args));
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Plays `image` into a WAV file beside it; returns the rendered file.
vzh::WavFile Render(const char* name, const std::vector<unsigned char>& image) {
  std::string source = vzh::DemoFile(name), wav = vzh::DemoFile(std::string(name) + ".wav");
  if (source.empty() || !WriteBytes(source, image) || RunCommand("play", {source, "-o", wav}) != 0)
    return {};
  return vzh::ReadWav(wav);
}

bool DemoMelody() {
  const char* given = std::getenv("VZ_DLS");
  bool ownSet = given == nullptr || *given == '\0';
  std::string set = ownSet ? vzh::DemoFile("demo.dls") : given;
  if (set.empty()) return false;
  if (ownSet) {
    if (!vzh::WriteDemoInstrumentSet(set)) return false;
    setenv("VZ_DLS", set.c_str(), 1);
  }
  vzh::Print("instrument set: %s\n", set.c_str());

  vzh::WavFile smf = Render("scale.mid", vzh::DemoSmfMelody());
  vzh::Print("SMF (A for a second, then a C major scale): %u Hz, %.3f s, rms %.0f\n", smf.rate,
              smf.ok ? double(smf.Frames()) / smf.rate : 0.0, Rms(smf.samples));
  // The demo set's A is a plain loud sine of 441 Hz, which a count of
  // crossings measures; another set's instrument need not be.
  bool tuned = true;
  if (ownSet) {
    vzh::WavFile firstSecond = smf;
    firstSecond.samples.resize(std::min<size_t>(smf.samples.size(), 21000));  // the A alone
    double tone = vzh::ToneFrequency(firstSecond);
    vzh::Print("first note %.0f Hz (the set's A: 441 Hz)\n", tone);
    tuned = std::fabs(tone / 441.0 - 1) < 0.02;
  }

  vzh::WavFile mfi = Render("tune.mld", vzh::DemoMfiMelody());
  vzh::Print("MFi (four notes): %u Hz, %.3f s, rms %.0f\n", mfi.rate,
              mfi.ok ? double(mfi.Frames()) / mfi.rate : 0.0, Rms(mfi.samples));
  // Audible: the demo set plays loud; any set plays above a faint hiss.
  double audible = ownSet ? 100 : 10;
  // 4800 ticks of 22 samples, and 240 MFi ticks of 220.5 samples.
  return smf.ok && mfi.ok && smf.rate == 22050 && smf.Frames() >= 105600 &&
         mfi.Frames() >= 52920 && Rms(smf.samples) > audible && Rms(mfi.samples) > audible && tuned;
}

}  // namespace

VZHOST_DEMO("melody: SMF and MFi through the synthesizer to WAV", 72, DemoMelody);
