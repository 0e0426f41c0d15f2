#include "utils/text_columns.h"

namespace tarvik {

int code_point_count(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) {
            ++count;
        }
    }
    return count;
}

QString ljust(const QString& text, int width) {
    const int missing = width - code_point_count(text);
    return missing > 0 ? text + QString(missing, QLatin1Char(' ')) : text;
}

QString rjust(const QString& text, int width) {
    const int missing = width - code_point_count(text);
    return missing > 0 ? QString(missing, QLatin1Char(' ')) + text : text;
}

QString left_code_points(const QString& text, int count) {
    if (count <= 0) {
        return {};
    }
    int taken = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (taken == count) {
            return text.left(i);
        }
        ++taken;
        if (pair) {
            ++i;
        }
    }
    return text;
}

QString lines_text(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += u'\n';
    }
    return text;
}

} // namespace tarvik
