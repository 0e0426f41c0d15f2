#include "gui/start_group_table_model.h"

#include "start_groups/start_allocation.h"

namespace tarvik {

namespace {

std::vector<ColumnSpec> start_columns() {
    return {{QStringLiteral("ID"), 40},
            {QStringLiteral("Група №"), 60},
            {QStringLiteral("Старт време"), 80},
            {QStringLiteral("№"), 30},
            {QStringLiteral("Име и фамилия"), 200},
            {QStringLiteral("Стартов №"), 70},
            {QStringLiteral("Населено място"), 120},
            {QStringLiteral("Възраст/Пол"), 70},
            {QStringLiteral("Създадена"), 120}};
}

} // namespace

StartGroupTableModel::StartGroupTableModel(QObject* parent)
    : RowTableModel<StartTableRow>(start_columns(), parent) {}

std::vector<StartTableRow>
StartGroupTableModel::rows_of(const std::vector<StoredStartGroup>& groups,
                              AgeGenderLabels& labels) {
    std::vector<StartTableRow> rows;
    for (const StoredStartGroup& group : groups) {
        const QString id = QString::number(group.id);
        if (group.participants.empty()) {
            StartTableRow row;
            row.kind = StartTableRow::Kind::EmptyGroup;
            row.group_id = group.id;
            row.cells = {
                id,
                group.group_name,
                group.start_time,
                QString(),
                group.readable
                    ? QStringLiteral("Няма участници")
                    : QStringLiteral(
                          "⚠️ Списъкът с участници не може да "
                          "бъде прочетен"),
                QString(),
                QString(),
                QString(),
                group.created_at};
            rows.push_back(std::move(row));
            continue;
        }
        int position = 1;
        for (const StartGroupParticipant& entry : group.participants) {
            const bool first = position == 1;
            StartTableRow row;
            row.kind = first ? StartTableRow::Kind::GroupFirst : StartTableRow::Kind::Participant;
            row.group_id = group.id;
            row.cells = {first ? id : QString(),
                         first ? group.group_name : QString(),
                         first ? group.start_time : QString(),
                         QString::number(position),
                         entry.name + QLatin1Char(' ') + entry.family,
                         entry.start_number ? QString::number(*entry.start_number)
                                            : QStringLiteral("--"),
                         entry.settlement,
                         labels.label(entry),
                         first ? group.created_at : QString()};
            rows.push_back(std::move(row));
            ++position;
        }
    }
    return rows;
}

std::optional<std::int64_t> StartGroupTableModel::group_of(int row) const {
    if (row < 0 || row >= row_count()) {
        return std::nullopt;
    }
    const StartTableRow& line = this->row(row);
    if (line.kind == StartTableRow::Kind::Participant) {
        return std::nullopt;
    }
    return line.group_id;
}

QString StartGroupTableModel::cell_of(const StartTableRow& row, int column) const {
    return row.cells.at(static_cast<std::size_t>(column));
}

QVariant StartGroupTableModel::identity_of(const StartTableRow& row) const {
    if (row.kind == StartTableRow::Kind::Participant) {
        return {};
    }
    return QVariant::fromValue<qlonglong>(row.group_id);
}

RowLook StartGroupTableModel::look_of(const StartTableRow& row) const {
    RowLook look;
    look.background =
        row.kind == StartTableRow::Kind::Participant ? QColor(0xf0, 0xf0, 0xf0) : QColor(Qt::white);
    return look;
}

} // namespace tarvik
