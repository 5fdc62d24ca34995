<?xml version="1.0" encoding="utf-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>created %1</source>
        <translation>%1 erstellt</translation>
    </message>
    <message>
        <source>changed %1</source>
        <translation>%1 geändert</translation>
    </message>
    <message>
        <source>refused: %1; the text was not inserted</source>
        <translation>abgelehnt: %1; der Text wurde nicht eingefügt</translation>
    </message>
    <message>
        <source>applied: inserted %1 characters into %2</source>
        <translation>ausgeführt: %1 Zeichen in %2 eingefügt</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
    <message>
        <source>applied: created %1</source>
        <translation>ausgeführt: %1 erstellt</translation>
    </message>
    <message>
        <source>applied: changed %1</source>
        <translation>ausgeführt: %1 geändert</translation>
    </message>
</context>
<context>
    <name>quillantra::notes::MainWindow</name>
    <message>
        <source>Plugin &amp;Console</source>
        <translation>Plugin-&amp;Konsole</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Copy the Text</source>
        <translation>Text kopieren</translation>
    </message>
    <message>
        <source>Filter notes</source>
        <translation>Notizen filtern</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Cancel the plugin run</source>
        <translation>Plugin-Lauf abbrechen</translation>
    </message>
    <message>
        <source>The text is on the clipboard.</source>
        <translation>Der Text ist in der Zwischenablage.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>New &amp;Window</source>
        <translation>Neues &amp;Fenster</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Close Tab</source>
        <translation>Tab &amp;schließen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;Plugins</source>
        <translation>&amp;Plugins</translation>
    </message>
    <message>
        <source>“%1” changed on disk after it was enabled; re-enable it in Preferences to run it.</source>
        <translation>„%1“ wurde nach dem Aktivieren auf der Festplatte geändert; aktivieren Sie es in den Einstellungen erneut, um es auszuführen.</translation>
    </message>
    <message>
        <source>“%1” was not run: its files changed after it was enabled. Re-enable it in Preferences → Plugins to run it.</source>
        <translation>„%1“ wurde nicht ausgeführt: Seine Dateien wurden nach dem Aktivieren geändert. Aktivieren Sie es unter Einstellungen → Plugins erneut, um es auszuführen.</translation>
    </message>
    <message>
        <source>&amp;Run Plugin…</source>
        <translation>Plugin &amp;ausführen…</translation>
    </message>
    <message>
        <source>Re&amp;view in Preferences…</source>
        <translation>In den Einstellungen &amp;prüfen…</translation>
    </message>
    <message>
        <source>&amp;Install Plugin…</source>
        <translation>Plugin &amp;installieren…</translation>
    </message>
    <message>
        <source>Install Plugin</source>
        <translation>Plugin installieren</translation>
    </message>
    <message>
        <source>&amp;Manage Plugins…</source>
        <translation>Plugins &amp;verwalten…</translation>
    </message>
    <message>
        <source>Loading plugins…</source>
        <translation>Plugins werden geladen…</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>%1 gespeichert</translation>
    </message>
    <message>
        <source>Unsaved Changes</source>
        <translation>Ungesicherte Änderungen</translation>
    </message>
    <message>
        <source>Save the changes to %1?</source>
        <translation>Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>no plugin %1 is loaded</source>
        <translation>kein Plugin %1 ist geladen</translation>
    </message>
    <message>
        <source>the plugin %1 changed on disk after it was enabled and needs re-enabling; it was not run</source>
        <translation>das Plugin %1 wurde nach dem Aktivieren geändert und muss erneut aktiviert werden; es wurde nicht ausgeführt</translation>
    </message>
    <message>
        <source>the plugin %1 is not enabled; it was not run</source>
        <translation>das Plugin %1 ist nicht aktiviert; es wurde nicht ausgeführt</translation>
    </message>
    <message>
        <source>the window was closed</source>
        <translation>das Fenster wurde geschlossen</translation>
    </message>
    <message>
        <source>“%1” was cancelled; nothing was applied</source>
        <translation>„%1“ wurde abgebrochen; nichts wurde übernommen</translation>
    </message>
    <message>
        <source>the run was cancelled</source>
        <translation>der Lauf wurde abgebrochen</translation>
    </message>
    <message>
        <source>“%1” failed; nothing was applied</source>
        <translation>„%1“ ist fehlgeschlagen; nichts wurde übernommen</translation>
    </message>
    <message>
        <source>“%1” asked for no changes</source>
        <translation>„%1“ hat keine Änderungen verlangt</translation>
    </message>
    <message>
        <source>another plugin is running</source>
        <translation>ein anderes Plugin läuft gerade</translation>
    </message>
    <message>
        <source>Running “%1”…</source>
        <translation>„%1“ läuft…</translation>
    </message>
</context>
<context>
    <name>quillantra::notes::NotesApplication</name>
    <message>
        <source>New Window</source>
        <translation>Neues Fenster</translation>
    </message>
    <message>
        <source>Run Plugin…</source>
        <translation>Plugin ausführen…</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Close Tab</source>
        <translation>Tab schließen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Find Previous</source>
        <translation>Rückwärts suchen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete the Word</source>
        <translation>Wort löschen</translation>
    </message>
    <message>
        <source>Delete the Word Before</source>
        <translation>Wort davor löschen</translation>
    </message>
    <message>
        <source>Next Tab</source>
        <translation>Nächster Tab</translation>
    </message>
    <message>
        <source>Previous Tab</source>
        <translation>Vorheriger Tab</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Moving in the Note</source>
        <translation>Bewegen in der Notiz</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>„%1“</translation>
    </message>
    <message>
        <source>another plugin</source>
        <translation>ein anderes Plugin</translation>
    </message>
    <message>
        <source>Unsafe shortcuts were removed from %1; record new ones in Preferences.</source>
        <translation>Unsichere Tastenkürzel wurden bei %1 entfernt; legen Sie in den Einstellungen neue fest.</translation>
    </message>
    <message>
        <source>The plugin was not installed: %1</source>
        <translation>Das Plugin wurde nicht installiert: %1</translation>
    </message>
    <message>
        <source>The plugin was not installed: “%1” is built in under the same name.</source>
        <translation>Das Plugin wurde nicht installiert: „%1“ ist unter demselben Namen eingebaut.</translation>
    </message>
    <message>
        <source>The plugin was not installed: “%1” is installed under the same name.</source>
        <translation>Das Plugin wurde nicht installiert: „%1“ ist unter demselben Namen installiert.</translation>
    </message>
    <message>
        <source>The plugin was installed. Its fingerprint differs from the author's, as this file system does not keep the files' modification times exactly; its content is verified.</source>
        <translation>Das Plugin wurde installiert. Sein Fingerabdruck weicht von dem des Autors ab, da dieses Dateisystem die Änderungszeiten der Dateien nicht genau speichert; sein Inhalt ist geprüft.</translation>
    </message>
    <message>
        <source>No user plugin folder holds %1.</source>
        <translation>Kein Ordner der Benutzer-Plugins enthält %1.</translation>
    </message>
    <message>
        <source>The plugin was not uninstalled: %1</source>
        <translation>Das Plugin wurde nicht deinstalliert: %1</translation>
    </message>
</context>
<context>
    <name>quillantra::notes::PreferencesDialog</name>
    <message>
        <source>Uninstall “%1”?</source>
        <translation>„%1“ deinstallieren?</translation>
    </message>
    <message>
        <source>Its folder is moved to the trash folder of the user plugins.</source>
        <translation>Sein Ordner wird in den Papierkorb-Ordner der Benutzer-Plugins verschoben.</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Deinstallieren</translation>
    </message>
    <message>
        <source>Install Plugin</source>
        <translation>Plugin installieren</translation>
    </message>
    <message>
        <source>“%1” is installed already. Replace it?</source>
        <translation>„%1“ ist schon installiert. Ersetzen?</translation>
    </message>
    <message>
        <source>The installed plugin is disabled and its folder moved to the trash folder of the user plugins.</source>
        <translation>Das installierte Plugin wird deaktiviert und sein Ordner in den Papierkorb-Ordner der Benutzer-Plugins verschoben.</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Install Plugin…</source>
        <translation>Plugin installieren…</translation>
    </message>
    <message>
        <source>Plugins</source>
        <translation>Plugins</translation>
    </message>
    <message>
        <source>Loaded from %1; it hides %2, which holds a plugin of the same name.</source>
        <translation>Geladen aus %1; verdeckt %2 mit einem Plugin desselben Namens.</translation>
    </message>
    <message>
        <source>“%1” is built in and cannot be uninstalled.</source>
        <translation>„%1“ ist eingebaut und kann nicht deinstalliert werden.</translation>
    </message>
</context>
<context>
    <name>quillantra::notes::PluginConsoleWindow</name>
    <message>
        <source>Plugin Console</source>
        <translation>Plugin-Konsole</translation>
    </message>
    <message>
        <source>Console</source>
        <translation>Konsole</translation>
    </message>
    <message>
        <source>No plugin has run yet.</source>
        <translation>Es wurde noch kein Plugin ausgeführt.</translation>
    </message>
    <message>
        <source>“%1” ran at %2.</source>
        <translation>„%1“ wurde um %2 ausgeführt.</translation>
    </message>
    <message>
        <source>“%1” failed at %2.</source>
        <translation>„%1“ ist um %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>“%1” was cancelled at %2; what it printed was dropped.</source>
        <translation>„%1“ wurde um %2 abgebrochen; seine Ausgaben wurden verworfen.</translation>
    </message>
    <message>
        <source>The run printed nothing and was warned of nothing.</source>
        <translation>Der Lauf hat nichts ausgegeben, und es gab keine Warnungen.</translation>
    </message>
</context>
<context>
    <name>quillantra::notes::RunFailureDialog</name>
    <message>
        <source>“%1” failed; nothing was applied.</source>
        <translation>„%1“ ist fehlgeschlagen; nichts wurde übernommen.</translation>
    </message>
    <message>
        <source>Console</source>
        <translation>Konsole</translation>
    </message>
</context>
<context>
    <name>quillantra::notes::RunPluginDialog</name>
    <message>
        <source>Run Plugin</source>
        <translation>Plugin ausführen</translation>
    </message>
    <message>
        <source>Plugin name</source>
        <translation>Name des Plugins</translation>
    </message>
    <message>
        <source>Plugins</source>
        <translation>Plugins</translation>
    </message>
</context>
<context>
    <name>quillantra::notes::TrackedRange</name>
    <message>
        <source>no note was open to insert the text into when the run began</source>
        <translation>beim Start des Laufs war keine Notiz geöffnet, in die der Text eingefügt werden könnte</translation>
    </message>
    <message>
        <source>%1 was closed during the run</source>
        <translation>%1 wurde während des Laufs geschlossen</translation>
    </message>
    <message>
        <source>%1 was edited at the cursor during the run</source>
        <translation>%1 wurde während des Laufs an der Einfügemarke bearbeitet</translation>
    </message>
    <message>
        <source>the selected text of %1 was edited during the run</source>
        <translation>der ausgewählte Text von %1 wurde während des Laufs bearbeitet</translation>
    </message>
</context>
</TS>
