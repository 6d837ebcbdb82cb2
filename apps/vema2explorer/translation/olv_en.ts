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
        <source>Invalid serial number!</source>
        <translation>Invalid serial number!</translation>
    </message>
    <message>
        <source>Invalid user data!</source>
        <translation>Invalid user data!</translation>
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
        <source>Error backing up the EEPROM files!</source>
        <translation>Error backing up the EEPROM files!</translation>
    </message>
    <message>
        <source>Unknown error encountered!&#xd;
Error code %1.</source>
        <translation>Unknown error encountered!&#xd;
Error code %1.</translation>
    </message>
</context>
</TS>
