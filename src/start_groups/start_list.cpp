/*
 * Builds the two start lists from StoredStartGroup values. text() assembles the fixed-width TXT
 * list line by line, and pdf_groups() copies each group's fields and entries into the report rows
 * given to the PDF writer. Both keep the given group order and each group's entry order, and both
 * show the unreadable-participants notice for a group whose array could not be read.
 */
#include "start_groups/start_list.h"

#include "start_groups/start_allocation.h"
#include "utils/text_columns.h"

namespace tarvik {

namespace {

constexpr int kLineWidth = 100;
constexpr int kTitlePadding = 43;

struct Field {
    QString text;
    int width;
};

QString fixed_width_line(const std::vector<Field>& fields) {
    QStringList cells;
    for (const Field& field : fields) {
        cells.append(ljust(field.text, field.width));
    }
    return cells.join(QLatin1Char(' '));
}

std::vector<Field> entry_fields(const QString& position, const QString& full_name,
                                const QString& age_gender, const QString& settlement,
                                const QString& start_number) {
    // The header row and every entry row use these same widths, so their columns line up: 4 + 30 +
    // 12 + 20 + 10 plus four joining spaces make 80.
    return {{position, 4}, {full_name, 30}, {age_gender, 12}, {settlement, 20}, {start_number, 10}};
}

} // namespace

QString StartList::text(const std::vector<StoredStartGroup>& groups, AgeGenderLabels& labels,
                        const QString& generated_at, const QString& additional_info) {
    const QString rule_double(kLineWidth, QLatin1Char('='));
    const QString rule_single(kLineWidth, QChar(0x2500));
    const QString padding(kTitlePadding, QLatin1Char(' '));
    QStringList lines;
    lines << rule_double << padding + QStringLiteral("СТАРТОВИ ГРУПИ") + padding << rule_double
          << QStringLiteral("Генерирано на: %1").arg(generated_at);
    const QString info = additional_info.trimmed();
    if (!info.isEmpty()) {
        lines << QStringLiteral("ℹ️ %1").arg(info);
    }
    lines << rule_double << QString();

    for (const StoredStartGroup& group : groups) {
        // An unreadable group holds no entries, so its count is shown as "?" instead of 0.
        const QString count =
            group.readable ? QString::number(group.participants.size()) : QStringLiteral("?");
        lines << QString() << rule_single
              << QStringLiteral("ГРУПА №: %1 | Стартово време: %2 | Брой участници: %3")
                     .arg(group.group_name, group.start_time, count)
              << rule_single;
        // Readability is checked before emptiness, because an unreadable group is also empty and
        // would otherwise be reported as having no participants.
        if (!group.readable) {
            lines << QStringLiteral("  ") + unreadable_participants_notice();
        } else if (group.participants.empty()) {
            lines << QStringLiteral("  Няма участници в тази група");
        } else {
            lines << fixed_width_line(
                         entry_fields(QStringLiteral("№"), QStringLiteral("Име и фамилия"),
                                      QStringLiteral("Възраст/Пол"), QStringLiteral("Селище"),
                                      QStringLiteral("Стартов №")))
                  << rule_single;
            // Positions count from 1 and start again in each group.
            int position = 1;
            for (const StartGroupParticipant& entry : group.participants) {
                lines << fixed_width_line(entry_fields(
                    QString::number(position++), entry.name + QLatin1Char(' ') + entry.family,
                    labels.label(entry), entry.settlement,
                    entry.start_number ? QString::number(*entry.start_number) : QString()));
            }
        }
        lines << rule_single << QString();
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::vector<StartListGroup> StartList::pdf_groups(const std::vector<StoredStartGroup>& groups,
                                                  AgeGenderLabels& labels) {
    std::vector<StartListGroup> data;
    data.reserve(groups.size());
    for (const StoredStartGroup& group : groups) {
        StartListGroup item;
        item.name = group.group_name;
        item.start_time = group.start_time;
        // An unreadable group still gets a PDF entry, carrying the notice and no participants,
        // because read_participants cleared its entries.
        if (!group.readable) {
            item.unreadable_notice = unreadable_participants_notice();
        }
        for (const StartGroupParticipant& entry : group.participants) {
            StartListParticipant participant;
            participant.name = entry.name;
            participant.family = entry.family;
            // The PDF takes age_label with the age group and gender and copies the gender as is,
            // while the TXT list uses label(entry) for one combined column.
            participant.age_display = labels.age_label(entry.age_group, entry.gender);
            participant.gender = entry.gender;
            participant.settlement = entry.settlement;
            participant.start_number = entry.start_number;
            item.participants.push_back(std::move(participant));
        }
        data.push_back(std::move(item));
    }
    return data;
}

} // namespace tarvik
