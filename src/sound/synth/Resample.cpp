#include "sound/synth/Resample.h"

void Upsample(const short* source, short* destination, unsigned long sourceCount,
              unsigned long destinationCount, double ratio) {
  if (sourceCount == 0 || destinationCount == 0) return;
  unsigned long last = destinationCount - 1;
  double position = 0.0;  // accumulated by addition, i × ratio
  for (unsigned long i = 0; i < sourceCount; ++i, position += ratio) {
    unsigned long at = static_cast<unsigned long>(position + 0.5);
    destination[at < last ? at : last] = source[i];
  }
}

void Downsample(const short* source, short* destination, unsigned long sourceCount,
                unsigned long destinationCount, double ratio) {
  if (sourceCount == 0 || destinationCount == 0) return;
  unsigned long last = sourceCount - 1;
  double step = 1.0 / ratio;
  double position = 0.0;  // accumulated by addition, j × step
  for (unsigned long j = 0; j < destinationCount; ++j, position += step) {
    unsigned long at = static_cast<unsigned long>(position + 0.5);
    destination[j] = source[at < last ? at : last];
  }
}
