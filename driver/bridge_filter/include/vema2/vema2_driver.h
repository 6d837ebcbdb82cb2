// The bridge filter driver vema2 as a whole: it attaches above the bus
// driver's device of every Pericom bridge it is entered for as an upper
// filter, registers the enclosure bridge interface on the bridge's
// physical device, takes the bus interface from the stack below for its
// configuration access and serves its ten requests there; create and close
// stay in the filter, everything else passes down unchanged. Written to
// driver rules: no library containers, no exceptions, no RTTI; it calls
// only kos.
#pragma once
#include "kos/wdm.h"

namespace vema2 {

inline constexpr char kBridgeInterfaceGuid[] = "{FD8AF7F3-65D4-48D5-9FAE-33BDCBC803B6}";

// Fills the driver's dispatch table, add-device and unload routines.
kos::NTSTATUS vema2DriverEntry(kos::wdm::DriverObject* driver);

}  // namespace vema2
