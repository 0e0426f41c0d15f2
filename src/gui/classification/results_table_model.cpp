/*
 * Lays out the classification results table's ten columns and maps each ResultLine to its cells,
 * its identity and its look through the three overrides of RowTableModel. The line's kind decides
 * both whether it has an identity and how it is drawn.
 */
#include "gui/classification/results_table_model.h"

namespace tarvik {

ResultsTableModel::ResultsTableModel(QObject* parent)
    : RowTableModel<ResultLine>(
          {ColumnSpec::whole(QStringLiteral("Място"), 50),
           ColumnSpec::whole(QStringLiteral("Ст.№"), 50),
           ColumnSpec::text(QStringLiteral("Име и фамилия"), 250),
           ColumnSpec::text(QStringLiteral("Селище"), 180),
           ColumnSpec::text(QStringLiteral("Устройства"), 180),
           ColumnSpec::whole(QStringLiteral("Време"), 80),
           ColumnSpec::whole(QStringLiteral("Възр/Пол"), 70),
           // A status is read whole up to the widest over-time one; a longer list of missing
           // devices elides.
           ColumnSpec::whole(QStringLiteral("Статус"), 140,
                             QStringLiteral("Извън контролно време (+00:00:00)")),
           ColumnSpec::text(QStringLiteral("Старт-фин(релац)"), 170),
           ColumnSpec::text(QStringLiteral("Старт-фин(реално)"), 170)},
          parent) {}

QString ResultsTableModel::cell_of(const ResultLine& line, int column) const {
    // The ten column specs here must stay in step with the cells a ResultLine carries; at() throws
    // std::out_of_range for a column beyond them.
    return line.cells.at(static_cast<std::size_t>(column));
}

QVariant ResultsTableModel::identity_of(const ResultLine& line) const {
    // Only a participant line that carries a result index has an identity; a section header, a
    // team-stats line or a participant without an index gets an empty QVariant.
    if (line.kind != ResultLineKind::Participant || !line.result_index) {
        return {};
    }
    // The index is widened to qulonglong, a type QVariant holds natively.
    return QVariant::fromValue(static_cast<qulonglong>(*line.result_index));
}

RowLook ResultsTableModel::look_of(const ResultLine& line) const {
    RowLook look;
    // Header lines are grey, bold and size 10, team-stats lines pale green, italic and size 9; a
    // participant line keeps the default RowLook.
    switch (line.kind) {
    case ResultLineKind::SectionHeader:
        look.background = QColor(QStringLiteral("#e0e0e0"));
        look.bold = true;
        look.font_size = 10;
        break;
    case ResultLineKind::TeamStats:
        look.background = QColor(QStringLiteral("#d0f0d0"));
        look.italic = true;
        look.font_size = 9;
        break;
    case ResultLineKind::Participant:
        break;
    }
    return look;
}

} // namespace tarvik
