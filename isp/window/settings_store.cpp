/*
 * Binds the plain settings values to the INI file: reading goes through a closure over one
 * section, writing through a group that is closed before the flush.
 */
#include "window/settings_store.h"

namespace settings {

std::unique_ptr<QSettings> open_store() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QVX_ISP"),
                                       QStringLiteral("QVX_ISP"));
}

SettingsLookup section_lookup(QSettings &store, const QString &section) {
    // The closure holds the store by reference, so the store must outlive it; the section name is
    // copied.
    return [&store, section](const QString &key) -> std::optional<QString> {
        const QString full = section + QLatin1Char('/') + key;
        if (!store.contains(full)) {
            return std::nullopt;
        }
        const QVariant value = store.value(full);
        // A hand-edited value with an unquoted comma comes back as a list; it was one text.
        if (value.typeId() == QMetaType::QStringList) {
            return value.toStringList().join(QLatin1Char(','));
        }
        return value.toString();
    };
}

bool write_pairs(QSettings &store, const QString &section,
                 const std::vector<std::pair<QString, QString>> &pairs) {
    store.beginGroup(section);
    for (const auto &[key, value] : pairs) {
        store.setValue(key, value);
    }
    store.endGroup();
    // setValue changes only memory; the flush comes first so that status can report a failed
    // write.
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace settings
