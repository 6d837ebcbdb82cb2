// The wiring units, one per subsystem: each fills the seams and registers
// the back ends its subsystem provides. Wiring.cpp runs them in one ordered
// table; a unit may hold several steps when its fills must interleave with
// another subsystem's.
#pragma once

namespace korva_driver::wiring {

// API front door, command dispatch and logging (front_door.cpp).
void wireExports();
// Board access layer (board_access.cpp).
void wireBoardAccess();
// Simulator core (simulator.cpp).
void wireSimulator();
// Simulated peripheral chips (peripheral_chips.cpp).
void wirePeripheralChips();
// Board property model (property_model.cpp).
void wirePropertyModel();
// XML documents and board description (description.cpp).
void wireDocumentCache();
void wireEnclosureDocuments();
void wireBoardDescription();
// Board bring-up and on-board buses (bring_up.cpp).
void wireOnBoardBuses();
void wireBoardBusBackends();
void wireConnectorBlock();
void wireBringUp();
// Board commands and acquisition properties (board_commands.cpp).
void wireBoardCommands();
void wireRingCommands();
void wireNumericRows();
void wireOpenCommands();
void wireResetCommands();
void wireLogicalReset();
void wirePropertyTables();
// AI channel properties (ai_channels.cpp).
void wireAiChannelItems();
// Board checks (board_checks.cpp).
void wireBoardChecks();
// AI self-measurements (self_tests.cpp).
void wireSelfTests();
// Parameter update engine (update_engine.cpp).
void wireCounterAndDiscreteUpdates();
void wireUpdateEngine();
void wireUpdateAiBackends();
void wireUpdateEngineAi();
// Acquisition clocking, timing and scan layout (clocking.cpp).
void wireTimingUpdaters();
void wireClockPaths();
void wireClockingAndScanLayout();
// Calibration data, ranges and scaling (calibration.cpp).
void wireCalibrationAccess();
// Message channels: CAN, UART and GNSS (message_channels.cpp).
void wireMessageChannels();
// EEPROM and firmware maintenance (eeprom.cpp).
void wireBoardEeprom();
// (connector_block_eeprom.cpp)
void wireConnectorBlockEeprom();
// TEDS (teds.cpp).
void wireTeds();
// Acquisition synchronisation properties (synchronisation.cpp).
void wireSynchronisation();
// System information, persistence and expressions (system_info.cpp).
void wireBoardConfigurationDocuments();
void wireAvailabilityChecker();

}  // namespace korva_driver::wiring
