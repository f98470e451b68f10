// Files the tool finds beside itself (the SoftICE ROM files). Their names were chosen on a file
// system that ignores case; on Linux the exact name is tried first, then a file of the folder
// whose name differs only in case.
#pragma once

#include <QString>

namespace download {

// The path of `name` in `folder`, or an empty text when there is no such file.
QString find_program_file(const QString &folder, const QString &name);

} // namespace download
