#include "net/DeliveryPacing.h"

#include "net/StreamText.h"

namespace vz {

void DeliveryPacing::HoldFirstDelivery() {
  m_threshold = 400000;
  m_holding = 1;
}

void DeliveryPacing::StartRateWindow() { m_windowStart = getMSec(); }

void DeliveryPacing::CountReceived(int bytes) {
  m_windowBytes += static_cast<unsigned int>(bytes);
  unsigned int now = getMSec();
  unsigned int elapsed = now - m_windowStart;
  if (elapsed <= 4999) return;
  m_bytesPerSecond = static_cast<int>(m_windowBytes / (elapsed / 1000));
  m_windowStart = now;
  m_windowBytes = 0;
  m_factor = 10 / (m_bytesPerSecond / 40000 + 1);
  if (m_factor < 5) m_factor = 5;
}

void DeliveryPacing::Delivered(bool drained) {
  if (drained) {
    m_threshold = 40000 * m_factor;
    m_holding = 1;
  } else {
    m_holding = 0;
  }
}

}  // namespace vz
