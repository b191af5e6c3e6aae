#pragma once

namespace vz {
// Nearest-neighbour resampling of 16-bit PCM by `ratio` output frames per
// source frame. No interpolation: each output frame is one source frame.

// ratio < 1: every source frame lands at its nearest output position; later
// frames overwrite earlier ones there. Positions no frame reaches are left as
// they are; they all lie at the end, from the returned count on. Only the
// positions below `written` are filled (the others are left as they are and
// cost nothing), with what the whole run would put there.
unsigned long Upsample(const short* source, short* destination, unsigned long sourceCount,
                       unsigned long destinationCount, double ratio,
                       unsigned long written = ~0ul);
// ratio >= 1: every output frame takes its nearest source frame (none when
// there is no source frame).
void Downsample(const short* source, short* destination, unsigned long sourceCount,
                unsigned long destinationCount, double ratio);

}  // namespace vz
