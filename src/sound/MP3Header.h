#pragma once

namespace vz {
// MPEG audio frame headers (MPEG 1, 2 and 2.5, layers I to III): what the
// sound object needs to know about an MP3 image before it can play it.

// Reads one four-byte frame header. Returns 1 and fills all four outputs when
// it is usable; 0 otherwise. frameBits, sampleRate and samplesPerFrame are
// cleared first; channels is written only on success.
int DecodeHeader(const unsigned char* header, int* frameBits, unsigned short* sampleRate,
                 int* samplesPerFrame, int* channels);

// Finds the first frame confirmed by the one after it (or that ends the image
// exactly) and estimates the frame count from its size, as for a constant
// bitrate. Returns 1 with the outputs filled, 0 when no such frame exists.
int GetMP3SoundInfo(const void* data, unsigned long length, unsigned long* samples,
                    unsigned short* sampleRate, int* channels);

}  // namespace vz
