#pragma once

#include <QByteArray>
#include <QString>

namespace platform::files {

// Writes data to a temporary file beside path (created with the given mode from the start), flushes it
// to disk and renames it over path. On failure path is untouched and no temporary file stays behind.
bool writeAtomically(const QString& path, const QByteArray& data, unsigned mode);

}  // namespace platform::files
