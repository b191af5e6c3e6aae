#pragma once
// The broker through which a decoder library registers its one factory.
#include "vorazaduz/VideoComponents.h"

namespace vz {

// Fills the broker's own function table and points it there; no factory yet.
void InitRegistrationBroker(IRegistrationBroker* broker);

}  // namespace vz
