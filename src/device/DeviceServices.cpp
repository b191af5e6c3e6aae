#include "device/DeviceServices.h"

#include <cstring>
#include <vector>

#include "util/Encoding.h"

namespace vz {

namespace device {

bool WantsUTF16(WMClientInterface* host) { return host != nullptr && host->getStringEncoding() == 2; }

void DeliverText(EI_ReturnString* out, const char* text, bool utf16) {
  if (out == nullptr) return;
  if (!utf16) {
    if (out->setString != nullptr) out->setString(out, text);
    return;
  }
  if (out->setUTF16String == nullptr) return;
  unsigned int count = static_cast<unsigned int>(std::strlen(text));
  std::vector<unsigned short> units(count + 1);
  cstrToutf(text, count, reinterpret_cast<char*>(units.data()));
  out->setUTF16String(out, units.data());
}

}  // namespace device

}  // namespace vz
