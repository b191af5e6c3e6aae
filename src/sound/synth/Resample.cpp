#include "sound/synth/Resample.h"

unsigned long Upsample(const short* source, short* destination, unsigned long sourceCount,
                       unsigned long destinationCount, double ratio) {
  if (sourceCount == 0 || destinationCount == 0) return 0;
  unsigned long last = destinationCount - 1, reached = 0;
  double position = 0.0;  // accumulated by addition, i × ratio
  for (unsigned long i = 0; i < sourceCount; ++i, position += ratio) {
    // Positions stay far below 2^63, so the signed conversion is exact.
    unsigned long at = static_cast<unsigned long>(static_cast<long>(position + 0.5));
    at = at < last ? at : last;
    destination[at] = source[i];
    reached = at + 1;
  }
  return reached;
}

void Downsample(const short* source, short* destination, unsigned long sourceCount,
                unsigned long destinationCount, double ratio) {
  if (sourceCount == 0 || destinationCount == 0) return;
  unsigned long last = sourceCount - 1;
  double step = 1.0 / ratio;
  double position = 0.0;  // accumulated by addition, j × step
  for (unsigned long j = 0; j < destinationCount; ++j, position += step) {
    // Positions stay far below 2^63, so the signed conversion is exact.
    unsigned long at = static_cast<unsigned long>(static_cast<long>(position + 0.5));
    destination[j] = source[at < last ? at : last];
  }
}
