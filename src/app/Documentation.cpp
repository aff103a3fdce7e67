#include "app/Documentation.h"

#include <QDir>
#include <QFileInfo>

#ifndef VELUNDER_DOC_FROM_PROGRAM
#define VELUNDER_DOC_FROM_PROGRAM "../share/doc/velunder"
#endif

namespace velunder::app {

QString DocumentationFile(const QString& programDir) {
    const QString file =
        QDir::cleanPath(programDir + QStringLiteral("/") +
                        QStringLiteral(VELUNDER_DOC_FROM_PROGRAM) + QStringLiteral("/README.md"));
    return QFileInfo(file).isFile() ? file : QString();
}

}  // namespace velunder::app
