#pragma once

#include <QByteArray>
#include <QString>

namespace tarvik {

// Where the JSON reader refuses a text, in the operator's words rather than the reader's own
// English, tagged text: "ред {line}, знак {character}" (both from 1, characters counted as code
// points), and for a number too large to hold that number's first character with
// " (твърде голямо число)". Meant for texts the reader refused.
QString json_fault(const QByteArray& bytes);

} // namespace tarvik
