#pragma once
// When a media stream's bytes go to the engine. The download rate is
// measured in windows of five seconds; after a delivery that took every
// waiting byte, a media stream holds its bytes back until more than
// 40000 x factor are waiting, the factor falling from 10 towards 5 as the
// rate rises, so that playback does not stall at every buffer. The caller
// holds the registry lock for every call.

namespace vz {

class DeliveryPacing {
 public:
  // A new stream waits for 400000 bytes before its first delivery.
  void HoldFirstDelivery();
  void StartRateWindow();
  void CountReceived(int bytes);
  // Whether `waiting` bytes stay back for now (media streams only).
  bool HoldsBack(int waiting) const { return m_holding && waiting <= m_threshold; }
  // After a delivery: one that took every waiting byte holds the next one
  // back by the measured rate; one that left bytes waiting lets the rest go.
  void Delivered(bool drained);

 private:
  friend class DeliveryPacingProbe;  // stages measured rates without waiting for them

  unsigned int m_windowBytes = 0;
  unsigned int m_windowStart = 0;
  int m_bytesPerSecond = 0;
  int m_factor = 0;
  int m_holding = 0;
  int m_threshold = 0;
};

}  // namespace vz
