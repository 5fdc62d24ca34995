<?xml version="1.0" encoding="utf-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>Quillantra</name>
    <message>
        <source>Selected Notes</source>
        <extracomment>Input label for access to selected notes</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Notes</source>
        <extracomment>Input label for access to all notes</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected Text</source>
        <extracomment>Input label for access to selected text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content of Current Note</source>
        <extracomment>Input label for access to content of current note</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating New File</source>
        <extracomment>Output label for new file</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inserting Text</source>
        <extracomment>Output label to type text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifying “%@”</source>
        <extracomment>Output label for file modification with filename</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enabled Plugins</source>
        <extracomment>Group title of enabled items in the list of plugins</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plugins with Warnings</source>
        <extracomment>Group title of enabled items in the list of plugins with warnings</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disabled Plugins</source>
        <extracomment>Group title of disabled items in the list of plugins</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>by</source>
        <extracomment>Quillantra.plugin.byline - prefix to the list of authors to indicate ownership</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable</source>
        <extracomment>Quillantra.plugin.enableButton regular title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re-Enable</source>
        <extracomment>Quillantra.plugin.enableButton title when re-enabling needed</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plugin Integrity Warning: </source>
        <extracomment>Plugin integrity warning title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin appears to have changed on disk. Please verify nothing is wrong with it. If you want to continue using the plugin, you need to re-enable it.</source>
        <extracomment>Plugin integrity warning body/description</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install</source>
        <extracomment>Quillantra.plugin.installButton title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall</source>
        <extracomment>Quillantra.plugin.uninstallButton title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disable</source>
        <extracomment>Quillantra.plugin.disableButton title</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reads</source>
        <extracomment>Quillantra.plugin.inputs caption before the data that a plugin reads</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>May Change</source>
        <extracomment>Quillantra.plugin.outputs caption before the changes a plugin may ask for</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcut</source>
        <extracomment>Quillantra.plugin.shortcut caption before the shortcut recorder</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter</source>
        <extracomment>Placeholder of the field that filters the list of plugins</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plugins</source>
        <extracomment>Accessible name of the list of plugins</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall “%@”?</source>
        <extracomment>Question before a plugin is uninstalled</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its folder is moved into the .trash folder beside it; nothing is deleted.</source>
        <extracomment>Explanation of uninstalling a plugin</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%@” is built in and cannot be uninstalled.</source>
        <extracomment>Message when a built-in plugin is to be uninstalled</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A shortcut is one key combination.</source>
        <extracomment>Quillantra.plugin.shortcut refusal of a sequence of several combinations</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Esc cannot be a shortcut.</source>
        <extracomment>Quillantra.plugin.shortcut refusal of Esc</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A shortcut needs Ctrl, Alt or Meta; only F1 to F35 may stand alone.</source>
        <extracomment>Quillantra.plugin.shortcut refusal of a key without Ctrl, Alt or Meta</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already used by %@.</source>
        <extracomment>Quillantra.plugin.shortcut refusal of a combination in use; the placeholder is the name of the command or plugin using it</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable “%@”?</source>
        <extracomment>Question before a plugin is enabled</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re-enable “%@”?</source>
        <extracomment>Question before a plugin that changed is enabled again</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing</source>
        <extracomment>Shown for a plugin that reads or changes nothing: a consent line, and the empty Reads or May Change row of the detail view</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed files</source>
        <extracomment>Consent heading above the files of a plugin that changed since it was enabled</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>content changed</source>
        <extracomment>Change of a plugin file: its bytes differ</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only touched</source>
        <extracomment>Change of a plugin file: same bytes, another modification time</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>added</source>
        <extracomment>Change of a plugin file: it is new</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>removed</source>
        <extracomment>Change of a plugin file: it is gone</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed by %@</source>
        <extracomment>Provenance line of a plugin signed by a trusted key</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed by an unknown key (%@)</source>
        <extracomment>Provenance line of a plugin signed by a key that is not trusted; the placeholder is the key&apos;s fingerprint</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not signed</source>
        <extracomment>Provenance line of a plugin without a signature</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Written for app version %1$@; this is %2$@</source>
        <extracomment>Note below a plugin written for a later app: %1$@ is the version the plugin was written for, %2$@ the version of this app</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loaded from %1$@; it hides %2$@, which holds a plugin of the same name.</source>
        <extracomment>Host line of a plugin folder that hides another of the same plugin name: the folder in use, then the hidden ones</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No plugins match</source>
        <extracomment>Line over the list of plugins when the filter matches none</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsafe shortcuts were removed from %@; record new ones.</source>
        <extracomment>Message line of the plugin manager when stored shortcuts that are no longer allowed were dropped at start; the placeholder names the plugins</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install Plugin…</source>
        <extracomment>Button that installs a plugin package or folder</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install Plugin</source>
        <extracomment>Title of the dialogs of installing a plugin</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plugin packages (*.qplugin);;Plugin folders (manifest.json)</source>
        <extracomment>File types offered when installing a plugin</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%@” is installed already. Replace it?</source>
        <extracomment>Question before an installed plugin is replaced by one of the same name</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The installed plugin is disabled and its folder moved to the trash folder of the user plugins.</source>
        <extracomment>Explanation of replacing an installed plugin</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <extracomment>Button that replaces an installed plugin</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin was not installed: %@</source>
        <extracomment>Message when installing a plugin failed, with the reason</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%@” is built in under the same name.</source>
        <extracomment>Reason an install was refused: a built-in plugin has the name</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%@” is installed under the same name.</source>
        <extracomment>Reason an install was refused: an installed plugin has the name</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plugin was installed. Its fingerprint differs from the author's, as this file system does not keep the files' modification times exactly; its content is verified.</source>
        <extracomment>Message after installing on a file system with a coarser clock</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading plugins…</source>
        <extracomment>Line over the list of plugins while they are being loaded</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
