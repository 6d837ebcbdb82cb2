<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>DialogDecision</name>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DialogDecisionYesNo</name>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DialogErrorInfo</name>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
</context>
<context>
    <name>DialogNotification</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DialogSettings</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Color Theme</source>
        <translation>Color Theme</translation>
    </message>
    <message>
        <source>Localization</source>
        <translation>Localization</translation>
    </message>
    <message>
        <source>KORVANet Network</source>
        <translation>KORVANet Network</translation>
    </message>
    <message>
        <source>Network Interface:</source>
        <translation>Network Interface:</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP Address:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>Subnet Mask:</translation>
    </message>
    <message>
        <source>Developer Options</source>
        <translation>Developer Options</translation>
    </message>
    <message>
        <source>Simulation overrides hardware</source>
        <translation>Simulation overrides hardware</translation>
    </message>
    <message>
        <source>Show factory settings</source>
        <translation>Show factory settings</translation>
    </message>
    <message>
        <source>Log Settings</source>
        <translation>Log Settings</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>VxStatusTexts</name>
    <message>
        <source>Operation completed successfully!</source>
        <translation>Operation completed successfully!</translation>
    </message>
    <message>
        <source>An internal system error occurred!</source>
        <translation>An internal system error occurred!</translation>
    </message>
    <message>
        <source>System error!&#xd;
%s not found.
The application will terminate.</source>
        <translation>System error!&#xd;
%s not found.
The application will terminate.</translation>
    </message>
    <message>
        <source>Hardware import failed!</source>
        <translation>Hardware import failed!</translation>
    </message>
    <message>
        <source>Failed to load simulation configuration!</source>
        <translation>Failed to load simulation configuration!</translation>
    </message>
    <message>
        <source>Successfully updated the enclosure data.

KORVANet device will restart to apply new values!</source>
        <translation>Successfully updated the enclosure data.

KORVANet device will restart to apply new values!</translation>
    </message>
    <message>
        <source>Successfully updated the enclosure data.

Restart VELMARIS Explorer to apply new values!</source>
        <translation>Successfully updated the enclosure data.

Restart VELMARIS Explorer to apply new values!</translation>
    </message>
    <message>
        <source>Writing data not supported for this enclosure type!</source>
        <translation>Writing data not supported for this enclosure type!</translation>
    </message>
    <message>
        <source>Invalid serial number!</source>
        <translation>Invalid serial number!</translation>
    </message>
    <message>
        <source>Invalid user data!</source>
        <translation>Invalid user data!</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;b&gt;Enclosure data access error.&lt;br/&gt;Try to run the app as administrator&lt;/b&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;b&gt;Enclosure data access error.&lt;br/&gt;Try to run the app as administrator&lt;/b&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Firmware Update complete.&#xd;
Please power cycle the boards.</source>
        <translation>Firmware Update complete.&#xd;
Please power cycle the boards.</translation>
    </message>
    <message>
        <source>Firmware Update skipped.&#xd;
No need to power cycle the boards.</source>
        <translation>Firmware Update skipped.&#xd;
No need to power cycle the boards.</translation>
    </message>
    <message>
        <source>Firmware Update failed.&#xd;
Please retry the update before power cycling&#xd;
the boards.</source>
        <translation>Firmware Update failed.&#xd;
Please retry the update before power cycling&#xd;
the boards.</translation>
    </message>
    <message>
        <source>Failed to access base board data.</source>
        <translation>Failed to access base board data.</translation>
    </message>
    <message>
        <source>Failed to access base board EEPROM.</source>
        <translation>Failed to access base board EEPROM.</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to create data package!</source>
        <translation>Error!&#xd;
Failed to create data package!</translation>
    </message>
    <message>
        <source>Warning!&#xd;
No files to collect for report package!</source>
        <translation>Warning!&#xd;
No files to collect for report package!</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to open the selected EEPROM backup file!</source>
        <translation>Error!&#xd;
Failed to open the selected EEPROM backup file!</translation>
    </message>
    <message>
        <source>Error!&#xd;
The selected EEPROM backup file is not valid&#xd;
for the target!</source>
        <translation>Error!&#xd;
The selected EEPROM backup file is not valid&#xd;
for the target!</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to write data to the base EEPROM!</source>
        <translation>Error!&#xd;
Failed to write data to the base EEPROM!</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to write data to the connector panel EEPROM!</source>
        <translation>Error!&#xd;
Failed to write data to the connector panel EEPROM!</translation>
    </message>
    <message>
        <source>Error backing up the EEPROM files!</source>
        <translation>Error backing up the EEPROM files!</translation>
    </message>
    <message>
        <source>KORVA hardware is used by another application.&#xd;
VELMARIS Explorer will not be able to&#xd;
display local KORVA boards.</source>
        <translation>KORVA hardware is used by another application.&#xd;
VELMARIS Explorer will not be able to&#xd;
display local KORVA boards.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;b&gt;Registry access error.&lt;br/&gt;Run the app as administrator and try again.&lt;/b&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;b&gt;Registry access error.&lt;br/&gt;Run the app as administrator and try again.&lt;/b&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Unknown error encountered!&#xd;
Error code %1.</source>
        <translation>Unknown error encountered!&#xd;
Error code %1.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Demo</source>
        <translation>Demo</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Local Hardware</source>
        <translation>Local Hardware</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Sample-Generator</source>
        <translation>Sample-Generator</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>About Qt</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Save Configuration</source>
        <translation>Save Configuration</translation>
    </message>
    <message>
        <source>Save Demo System to File</source>
        <translation>Save Demo System to File</translation>
    </message>
    <message>
        <source>Load Demo System from File</source>
        <translation>Load Demo System from File</translation>
    </message>
    <message>
        <source>Use Selected System as Demo</source>
        <translation>Use Selected System as Demo</translation>
    </message>
    <message>
        <source>Save Selected System to Demo File</source>
        <translation>Save Selected System to Demo File</translation>
    </message>
    <message>
        <source>Firmware Update PRO</source>
        <translation>Firmware Update PRO</translation>
    </message>
    <message>
        <source>Enclosure Data</source>
        <translation>Enclosure Data</translation>
    </message>
    <message>
        <source>Show system report</source>
        <translation>Show system report</translation>
    </message>
    <message>
        <source>Save system report to file</source>
        <translation>Save system report to file</translation>
    </message>
    <message>
        <source>Backup Base</source>
        <translation>Backup Base</translation>
    </message>
    <message>
        <source>Backup the contents of the base EEPROM to file</source>
        <translation>Backup the contents of the base EEPROM to file</translation>
    </message>
    <message>
        <source>Backup Panel</source>
        <translation>Backup Panel</translation>
    </message>
    <message>
        <source>Backup the contents of the connector panel EEPROM to file</source>
        <translation>Backup the contents of the connector panel EEPROM to file</translation>
    </message>
    <message>
        <source>File Restore Base</source>
        <translation>File Restore Base</translation>
    </message>
    <message>
        <source>Restore the contents of the base EEPROM from file</source>
        <translation>Restore the contents of the base EEPROM from file</translation>
    </message>
    <message>
        <source>File Restore Panel</source>
        <translation>File Restore Panel</translation>
    </message>
    <message>
        <source>Restore the contents of the connector panel EEPROM from file</source>
        <translation>Restore the contents of the connector panel EEPROM from file</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Software Versions</source>
        <translation>Software Versions</translation>
    </message>
    <message>
        <source>Logging Configuration</source>
        <translation>Logging Configuration</translation>
    </message>
    <message>
        <source>Update Temperatures</source>
        <translation>Update Temperatures</translation>
    </message>
    <message>
        <source>Change Node IP</source>
        <translation>Change Node IP</translation>
    </message>
    <message>
        <source>Reboot Node (CR)</source>
        <translation>Reboot Node (CR)</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Software Update</translation>
    </message>
    <message>
        <source>Factory Self Test</source>
        <translation>Factory Self Test</translation>
    </message>
    <message>
        <source>Selftest with relaxed limits</source>
        <translation>Selftest with relaxed limits</translation>
    </message>
    <message>
        <source>Restart Node (WR)</source>
        <translation>Restart Node (WR)</translation>
    </message>
    <message>
        <source>Rename Node</source>
        <translation>Rename Node</translation>
    </message>
    <message>
        <source>Net Settings</source>
        <translation>Net Settings</translation>
    </message>
    <message>
        <source>EEPROM</source>
        <translation>EEPROM</translation>
    </message>
    <message>
        <source>Node Options</source>
        <translation>Node Options</translation>
    </message>
    <message>
        <source>Self Test</source>
        <translation>Self Test</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>Configure Base EEPROM</source>
        <translation>Configure Base EEPROM</translation>
    </message>
    <message>
        <source>Configure Peripheral EEPROM</source>
        <translation>Configure Peripheral EEPROM</translation>
    </message>
    <message>
        <source>Auto Restore Base</source>
        <translation>Auto Restore Base</translation>
    </message>
    <message>
        <source>Automatically restores  Base Board EEPROM</source>
        <translation>Automatically restores  Base Board EEPROM</translation>
    </message>
    <message>
        <source>Auto Restore Con</source>
        <translation>Auto Restore Con</translation>
    </message>
    <message>
        <source>Automatically restores Con-Panel EEPROM</source>
        <translation>Automatically restores Con-Panel EEPROM</translation>
    </message>
    <message>
        <source>Channel Modules</source>
        <translation>Channel Modules</translation>
    </message>
    <message>
        <source>Configure Con EEPROM</source>
        <translation>Configure Con EEPROM</translation>
    </message>
    <message>
        <source>Select CAN Data ...</source>
        <translation>Select CAN Data ...</translation>
    </message>
    <message>
        <source>Clear CAN Data</source>
        <translation>Clear CAN Data</translation>
    </message>
    <message>
        <source>Select NMEA Data File</source>
        <translation>Select NMEA Data File</translation>
    </message>
    <message>
        <source>Clear NMEA Data File</source>
        <translation>Clear NMEA Data File</translation>
    </message>
    <message>
        <source>Set NMEA Start Time</source>
        <translation>Set NMEA Start Time</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Pre-Initialized</source>
        <translation>Pre-Initialized</translation>
    </message>
    <message>
        <source>Pre-initialized with wraparound marker</source>
        <translation>Pre-initialized with wraparound marker</translation>
    </message>
    <message>
        <source>Pre-initialized</source>
        <translation>Pre-initialized</translation>
    </message>
    <message>
        <source>Set Date&amp;Time</source>
        <translation>Set Date&amp;Time</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Log</translation>
    </message>
</context>
</TS>
