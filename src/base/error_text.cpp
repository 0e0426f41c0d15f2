#include "base/error_text.h"

#include <QCoreApplication>

namespace tarvik {

bool says_nothing(const QString& library_text) {
    static const QString kUnknown = QStringLiteral("Unknown error");
    const QString text = library_text.trimmed();
    // The toolkit's text is looked up at each call: a translation may be installed or removed
    // while the program runs.
    return text.isEmpty() || text.compare(kUnknown, Qt::CaseInsensitive) == 0 ||
           text == QCoreApplication::translate("QIODevice", "Unknown error");
}

QString with_library_text(const QString& reason, const QString& library_text) {
    if (says_nothing(library_text)) {
        return reason.isEmpty() ? library_text : reason;
    }
    return reason.isEmpty() ? library_text : QStringLiteral("%1 (%2)").arg(reason, library_text);
}

} // namespace tarvik
