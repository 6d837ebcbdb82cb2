<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DialogDecision</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>DialogDecisionYesNo</name>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
        <translation>Vorgang erfolgreich abgeschlossen!</translation>
    </message>
    <message>
        <source>An internal system error occurred!</source>
        <translation>Ein interner Systemfehler ist aufgetreten!</translation>
    </message>
    <message>
        <source>System error!&#xd;
%s not found.
The application will terminate.</source>
        <translation>Systemfehler!&#xd;
%s nicht gefunden.
Die Anwendung wird beendet.</translation>
    </message>
    <message>
        <source>Hardware import failed!</source>
        <translation>Hardware-Import fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Failed to load simulation configuration!</source>
        <translation>Simulationskonfiguration konnte nicht geladen werden!</translation>
    </message>
    <message>
        <source>Invalid serial number!</source>
        <translation>Ungültige Seriennummer!</translation>
    </message>
    <message>
        <source>Invalid user data!</source>
        <translation>Ungültige Benutzerdaten!</translation>
    </message>
    <message>
        <source>Firmware Update complete.&#xd;
Please power cycle the boards.</source>
        <translation>Firmware-Aktualisierung abgeschlossen.&#xd;
Bitte die Karten aus- und wieder einschalten.</translation>
    </message>
    <message>
        <source>Firmware Update skipped.&#xd;
No need to power cycle the boards.</source>
        <translation>Firmware-Aktualisierung übersprungen.&#xd;
Die Karten müssen nicht neu gestartet werden.</translation>
    </message>
    <message>
        <source>Failed to access base board data.</source>
        <translation>Zugriff auf die Daten der Basiskarte fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Failed to access base board EEPROM.</source>
        <translation>Zugriff auf das EEPROM der Basiskarte fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to create data package!</source>
        <translation>Fehler!&#xd;
Datenpaket konnte nicht erstellt werden!</translation>
    </message>
    <message>
        <source>Warning!&#xd;
No files to collect for report package!</source>
        <translation>Warnung!&#xd;
Keine Dateien für das Berichtspaket vorhanden!</translation>
    </message>
    <message>
        <source>Error backing up the EEPROM files!</source>
        <translation>Fehler beim Sichern der EEPROM-Dateien!</translation>
    </message>
    <message>
        <source>Unknown error encountered!&#xd;
Error code %1.</source>
        <translation>Unbekannter Fehler!&#xd;
Fehlercode %1.</translation>
    </message>
</context>
</TS>
