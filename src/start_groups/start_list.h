#pragma once

#include "start_groups/stored_start_group.h"
#include "utils/report_rows.h"

#include <QString>
#include <vector>

namespace tarvik {

class AgeGenderLabels;

// The two start lists of the stored groups: the fixed-width TXT text and the data of the PDF
// start list. Groups in the order given (the store's), entries in each group's order, with the
// data copied into the group.
class StartList {
public:
    // The TXT start list, every line ended by "\n" (the file is written in text mode, which
    // gives the platform's line end). `generated_at` is the "Генерирано на:" date and time; the
    // additional-information line is printed only when, trimmed, it is not empty.
    static QString text(const std::vector<StoredStartGroup>& groups, AgeGenderLabels& labels,
                        const QString& generated_at, const QString& additional_info);

    // The groups for the PDF writer: `age_display` the age label alone, `gender` the full
    // text, no start number for an entry without one.
    static std::vector<StartListGroup> pdf_groups(const std::vector<StoredStartGroup>& groups,
                                                  AgeGenderLabels& labels);
};

} // namespace tarvik
