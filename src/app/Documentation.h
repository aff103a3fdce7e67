#pragma once

#include <QString>

namespace velunder::app {

// The program's documentation, README.md. The build puts a copy beside the program where an
// installation puts it (share/doc/velunder next to bin/), so the same path relative to the
// program finds it in the build folder and in an installation. Empty when it is not there.
QString DocumentationFile(const QString& programDir);

}  // namespace velunder::app
