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
    <name>DialogSettings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Color Theme</source>
        <translation>Farbschema</translation>
    </message>
    <message>
        <source>Localization</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>KORVANet Network</source>
        <translation>KORVANet-Netzwerk</translation>
    </message>
    <message>
        <source>Network Interface:</source>
        <translation>Netzwerkschnittstelle:</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>Subnetzmaske:</translation>
    </message>
    <message>
        <source>Developer Options</source>
        <translation>Entwickleroptionen</translation>
    </message>
    <message>
        <source>Simulation overrides hardware</source>
        <translation>Simulation ersetzt die Hardware</translation>
    </message>
    <message>
        <source>Show factory settings</source>
        <translation>Werkseinstellungen anzeigen</translation>
    </message>
    <message>
        <source>Log Settings</source>
        <translation>Protokolleinstellungen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
        <source>Successfully updated the enclosure data.

KORVANet device will restart to apply new values!</source>
        <translation>Die Gehäusedaten wurden aktualisiert.

Das KORVANet-Gerät startet neu, um die neuen Werte zu übernehmen!</translation>
    </message>
    <message>
        <source>Successfully updated the enclosure data.

Restart VELMARIS Explorer to apply new values!</source>
        <translation>Die Gehäusedaten wurden aktualisiert.

Starten Sie VELMARIS Explorer neu, um die neuen Werte zu übernehmen!</translation>
    </message>
    <message>
        <source>Writing data not supported for this enclosure type!</source>
        <translation>Schreiben von Daten wird für diesen Gehäusetyp nicht unterstützt!</translation>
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
        <source>&lt;html&gt;&lt;b&gt;Enclosure data access error.&lt;br/&gt;Try to run the app as administrator&lt;/b&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;b&gt;Fehler beim Zugriff auf die Gehäusedaten.&lt;br/&gt;Starten Sie die Anwendung als Administrator&lt;/b&gt;&lt;/html&gt;</translation>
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
        <source>Firmware Update failed.&#xd;
Please retry the update before power cycling&#xd;
the boards.</source>
        <translation>Firmware-Aktualisierung fehlgeschlagen.&#xd;
Bitte wiederholen Sie die Aktualisierung, bevor Sie&#xd;
die Karten aus- und einschalten.</translation>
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
        <source>Error!&#xd;
Failed to open the selected EEPROM backup file!</source>
        <translation>Fehler!&#xd;
Die gewählte EEPROM-Sicherungsdatei konnte nicht geöffnet werden!</translation>
    </message>
    <message>
        <source>Error!&#xd;
The selected EEPROM backup file is not valid&#xd;
for the target!</source>
        <translation>Fehler!&#xd;
Die gewählte EEPROM-Sicherungsdatei passt nicht&#xd;
zum Ziel!</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to write data to the base EEPROM!</source>
        <translation>Fehler!&#xd;
Daten konnten nicht in das Basis-EEPROM geschrieben werden!</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to write data to the connector panel EEPROM!</source>
        <translation>Fehler!&#xd;
Daten konnten nicht in das EEPROM des Anschlussfelds geschrieben werden!</translation>
    </message>
    <message>
        <source>Error backing up the EEPROM files!</source>
        <translation>Fehler beim Sichern der EEPROM-Dateien!</translation>
    </message>
    <message>
        <source>KORVA hardware is used by another application.&#xd;
VELMARIS Explorer will not be able to&#xd;
display local KORVA boards.</source>
        <translation>Die KORVA-Hardware wird von einer anderen Anwendung verwendet.&#xd;
VELMARIS Explorer kann die lokalen&#xd;
KORVA-Karten nicht anzeigen.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;b&gt;Registry access error.&lt;br/&gt;Run the app as administrator and try again.&lt;/b&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;b&gt;Fehler beim Zugriff auf die Registrierung.&lt;br/&gt;Starten Sie die Anwendung als Administrator und versuchen Sie es erneut.&lt;/b&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Unknown error encountered!&#xd;
Error code %1.</source>
        <translation>Unbekannter Fehler!&#xd;
Fehlercode %1.</translation>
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
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Local Hardware</source>
        <translation>Lokale Hardware</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Sample-Generator</source>
        <translation>Signalgenerator</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Save Configuration</source>
        <translation>Konfiguration speichern</translation>
    </message>
    <message>
        <source>Save Demo System to File</source>
        <translation>Demosystem in Datei speichern</translation>
    </message>
    <message>
        <source>Load Demo System from File</source>
        <translation>Demosystem aus Datei laden</translation>
    </message>
    <message>
        <source>Use Selected System as Demo</source>
        <translation>Gewähltes System als Demo verwenden</translation>
    </message>
    <message>
        <source>Save Selected System to Demo File</source>
        <translation>Gewähltes System in Demodatei speichern</translation>
    </message>
    <message>
        <source>Firmware Update PRO</source>
        <translation>Firmware-Aktualisierung PRO</translation>
    </message>
    <message>
        <source>Enclosure Data</source>
        <translation>Gehäusedaten</translation>
    </message>
    <message>
        <source>Show system report</source>
        <translation>Systembericht anzeigen</translation>
    </message>
    <message>
        <source>Save system report to file</source>
        <translation>Systembericht in Datei speichern</translation>
    </message>
    <message>
        <source>Backup Base</source>
        <translation>Basis sichern</translation>
    </message>
    <message>
        <source>Backup the contents of the base EEPROM to file</source>
        <translation>Inhalt des Basis-EEPROMs in Datei sichern</translation>
    </message>
    <message>
        <source>Backup Panel</source>
        <translation>Anschlussfeld sichern</translation>
    </message>
    <message>
        <source>Backup the contents of the connector panel EEPROM to file</source>
        <translation>Inhalt des Anschlussfeld-EEPROMs in Datei sichern</translation>
    </message>
    <message>
        <source>File Restore Base</source>
        <translation>Basis aus Datei wiederherstellen</translation>
    </message>
    <message>
        <source>Restore the contents of the base EEPROM from file</source>
        <translation>Inhalt des Basis-EEPROMs aus Datei wiederherstellen</translation>
    </message>
    <message>
        <source>File Restore Panel</source>
        <translation>Anschlussfeld aus Datei wiederherstellen</translation>
    </message>
    <message>
        <source>Restore the contents of the connector panel EEPROM from file</source>
        <translation>Inhalt des Anschlussfeld-EEPROMs aus Datei wiederherstellen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Software Versions</source>
        <translation>Softwareversionen</translation>
    </message>
    <message>
        <source>Logging Configuration</source>
        <translation>Protokollkonfiguration</translation>
    </message>
    <message>
        <source>Update Temperatures</source>
        <translation>Temperaturen aktualisieren</translation>
    </message>
    <message>
        <source>Change Node IP</source>
        <translation>Knoten-IP ändern</translation>
    </message>
    <message>
        <source>Reboot Node (CR)</source>
        <translation>Knoten neu starten (CR)</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>Factory Self Test</source>
        <translation>Werksselbsttest</translation>
    </message>
    <message>
        <source>Selftest with relaxed limits</source>
        <translation>Selbsttest mit erweiterten Grenzen</translation>
    </message>
    <message>
        <source>Restart Node (WR)</source>
        <translation>Knoten neu starten (WR)</translation>
    </message>
    <message>
        <source>Rename Node</source>
        <translation>Knoten umbenennen</translation>
    </message>
    <message>
        <source>Net Settings</source>
        <translation>Netzwerkeinstellungen</translation>
    </message>
    <message>
        <source>EEPROM</source>
        <translation>EEPROM</translation>
    </message>
    <message>
        <source>Node Options</source>
        <translation>Knotenoptionen</translation>
    </message>
    <message>
        <source>Self Test</source>
        <translation>Selbsttest</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Configure Base EEPROM</source>
        <translation>Basis-EEPROM konfigurieren</translation>
    </message>
    <message>
        <source>Configure Peripheral EEPROM</source>
        <translation>Peripherie-EEPROM konfigurieren</translation>
    </message>
    <message>
        <source>Auto Restore Base</source>
        <translation>Basis automatisch wiederherstellen</translation>
    </message>
    <message>
        <source>Automatically restores  Base Board EEPROM</source>
        <translation>Stellt das EEPROM der Basiskarte automatisch wieder her</translation>
    </message>
    <message>
        <source>Auto Restore Con</source>
        <translation>Anschlussfeld automatisch wiederherstellen</translation>
    </message>
    <message>
        <source>Automatically restores Con-Panel EEPROM</source>
        <translation>Stellt das EEPROM des Anschlussfelds automatisch wieder her</translation>
    </message>
    <message>
        <source>Channel Modules</source>
        <translation>Kanalmodule</translation>
    </message>
    <message>
        <source>Configure Con EEPROM</source>
        <translation>Anschlussfeld-EEPROM konfigurieren</translation>
    </message>
    <message>
        <source>Select CAN Data ...</source>
        <translation>CAN-Daten wählen ...</translation>
    </message>
    <message>
        <source>Clear CAN Data</source>
        <translation>CAN-Daten löschen</translation>
    </message>
    <message>
        <source>Select NMEA Data File</source>
        <translation>NMEA-Datendatei wählen</translation>
    </message>
    <message>
        <source>Clear NMEA Data File</source>
        <translation>NMEA-Datendatei entfernen</translation>
    </message>
    <message>
        <source>Set NMEA Start Time</source>
        <translation>NMEA-Startzeit setzen</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Pre-Initialized</source>
        <translation>Vorinitialisiert</translation>
    </message>
    <message>
        <source>Pre-initialized with wraparound marker</source>
        <translation>Vorinitialisiert mit Umlaufmarke</translation>
    </message>
    <message>
        <source>Pre-initialized</source>
        <translation>Vorinitialisiert</translation>
    </message>
    <message>
        <source>Set Date&amp;Time</source>
        <translation>Datum &amp;&amp; Uhrzeit setzen</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
</context>
</TS>
