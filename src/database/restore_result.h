#pragma once

#include "database/write_result.h"

#include <QString>

namespace tarvik {

// The outcome of a restore, one of three: refused with the database untouched; the database
// replaced by the archive and sound; or replaced, but the check of the result found damage (or
// could not read it). The last one is no refusal: the earlier data are gone, and the screens
// must show the restored ones as after a success.
struct [[nodiscard]] RestoreResult {
    enum class Outcome { Refused, Replaced, ReplacedDamaged };

    Outcome outcome = Outcome::Refused;
    // Refused: the reason. ReplacedDamaged: what the check of the result found.
    QString error;

    static RestoreResult refused(const QString& reason) { return {Outcome::Refused, reason}; }
    static RestoreResult replaced() { return {Outcome::Replaced, {}}; }
    static RestoreResult replaced_damaged(const QString& findings) {
        return {Outcome::ReplacedDamaged, findings};
    }

    // Whether the database now holds the archive, sound or not.
    bool replaced_database() const { return outcome != Outcome::Refused; }
    // Replaced and sound.
    explicit operator bool() const { return outcome == Outcome::Replaced; }

    // For a caller that tells only success from failure: a replaced database whose check failed
    // is a failure whose text says that the database was replaced.
    operator WriteResult() const {
        switch (outcome) {
        case Outcome::Replaced:
            return WriteResult::success();
        case Outcome::ReplacedDamaged:
            return WriteResult::failure(
                QStringLiteral("базата данни е заменена, но проверката на резултата откри "
                               "повреда (%1)")
                    .arg(error));
        case Outcome::Refused:
            break;
        }
        return WriteResult::failure(error);
    }
};

} // namespace tarvik
