#pragma once

#include <QFile>
#include <QString>

namespace tarvik::test {

// A hand-written expected file of tests/classification/expected, as text.
inline QString expected_file(const char* name) {
    QFile file(QStringLiteral(TARVIK_EXPECTED_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("<missing expected file %1>").arg(QString::fromLatin1(name));
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace tarvik::test
