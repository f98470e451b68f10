#include "download/program_files.h"

#include <QDir>
#include <QFileInfo>

namespace download {

QString find_program_file(const QString &folder, const QString &name) {
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    // Sorted, so that two names differing only in case always give the same choice.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

} // namespace download
