#pragma once

#include <QString>
#include <QStringList>

namespace tarvik {

// Fixed-width text columns of the TXT reports count characters (code points), never UTF-16
// units or bytes: a Cyrillic name pads like a Latin one, and a character outside the BMP counts
// once.

int code_point_count(const QString& text);
// The text padded with spaces on the right to `width` characters; a longer text is kept whole.
QString ljust(const QString& text, int width);
// The text padded with spaces on the left to `width` characters; a longer text is kept whole.
QString rjust(const QString& text, int width);
// The first `count` characters of the text (all of it when shorter); never splits a surrogate
// pair.
QString left_code_points(const QString& text, int count);
// A report's lines as one text, each of them ended by a line feed (the last one too).
QString lines_text(const QStringList& lines);

} // namespace tarvik
