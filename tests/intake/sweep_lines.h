#pragma once

#include <QString>

namespace tarvik::test {

// The cards of the pending-file sweep. Their lines are long, so the pending file's last page of
// a disk filled after the first round has room for none of the later rounds.
constexpr int kSweepCards = 6;

inline QString sweep_card(int card) {
    return QStringLiteral("S%1%2").arg(card).arg(QString(600, QLatin1Char('F')));
}
inline int sweep_device(int card) {
    return card % 3 + 1;
}
// The passage of a card in a round: a later round has more seconds.
inline int sweep_seconds(int card, int round) {
    return round * 1000 + card;
}
inline QString sweep_line(int card, int round) {
    return QStringLiteral("CHECKIN_FULL:%1:%2:%3:%4:1:C")
        .arg(sweep_card(card))
        .arg(sweep_device(card))
        .arg(sweep_seconds(card, round))
        .arg(1700000000 + sweep_seconds(card, round));
}

} // namespace tarvik::test
