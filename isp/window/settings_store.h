// The per-user settings store of the tool: application "QVX_ISP", an INI file under the user's
// config folder ($XDG_CONFIG_HOME/QVX_ISP/QVX_ISP.ini, usually ~/.config). Every reader and writer
// of a section opens it here, so all of them use one file; tests move that file with
// QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir).
#pragma once

#include "window/settings_values.h"

#include <QSettings>

#include <memory>

namespace settings {

std::unique_ptr<QSettings> open_store();

// Reads keys of one section of the store; a missing key gives nullopt.
SettingsLookup section_lookup(QSettings &store, const QString &section);

// Writes the pairs into one section and flushes the file; false when the file could not be written.
bool write_pairs(QSettings &store, const QString &section,
                 const std::vector<std::pair<QString, QString>> &pairs);

} // namespace settings
