#include "gui/table_model.h"
#include "gui/table_view.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Rows shaped like the participants table's.
struct Participant {
    int id;
    QString card_uid;
    QString name;
    QString settlement;
    bool highlighted;
};

class ParticipantModel : public RowTableModel<Participant> {
public:
    enum Column { Id, Card, Name, Settlement };

    ParticipantModel()
        : RowTableModel<Participant>({{QStringLiteral("ID"), 50},
                                      {QStringLiteral("Карта UID"), 120},
                                      {QStringLiteral("Име"), 200},
                                      {QStringLiteral("Населено място"), 150}}) {}

protected:
    QString cell_of(const Participant& row, int column) const override {
        switch (column) {
        case Id:
            return QString::number(row.id);
        case Card:
            return row.card_uid;
        case Name:
            return row.name;
        default:
            return row.settlement;
        }
    }
    QVariant identity_of(const Participant& row) const override { return row.id; }
    RowLook look_of(const Participant& row) const override {
        if (!row.highlighted) {
            return {};
        }
        RowLook look;
        look.background = QColor(QStringLiteral("#E8F5E8"));
        look.bold = true;
        look.font_size = 11;
        return look;
    }
};

std::vector<Participant> participants(int count) {
    std::vector<Participant> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows.push_back({i + 1, QStringLiteral("%1").arg(0x04A10000 + i, 8, 16, QLatin1Char('0')),
                        QStringLiteral("Иван %1").arg(i), QStringLiteral("Годеч"), i % 7 == 0});
    }
    return rows;
}

TEST(TableModel, TenThousandRowsPassTheModelTesterThroughRefreshes) {
    ParticipantModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.set_rows(participants(10000));
    model.set_rows(participants(3));
    model.set_rows({});
    model.set_rows(participants(10000));
    EXPECT_EQ(resets.count(), 4);
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

TEST(TableModel, CellsHeadersIdentityAndLooksReadThroughRoles) {
    ParticipantModel model;
    model.set_rows(participants(8));
    EXPECT_EQ(model.headerData(ParticipantModel::Settlement, Qt::Horizontal).toString(),
              QStringLiteral("Населено място"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(model.data(model.index(7, ParticipantModel::Card)).toString(),
              QStringLiteral("04a10007"));
    EXPECT_EQ(model.data(model.index(7, ParticipantModel::Name), IdentityRole).toInt(), 8);
    EXPECT_EQ(model.identity(2).toInt(), 3);
    EXPECT_FALSE(model.identity(8).isValid());
    EXPECT_FALSE(model.identity(-1).isValid());

    const QModelIndex plain = model.index(1, 0);
    EXPECT_FALSE(model.data(plain, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(plain, Qt::FontRole).isValid());
    EXPECT_FALSE(model.data(plain, BoldRole).toBool());

    const QModelIndex tagged = model.index(7, 2);
    EXPECT_EQ(model.data(tagged, Qt::BackgroundRole).value<QBrush>().color(),
              QColor(QStringLiteral("#E8F5E8")));
    EXPECT_TRUE(model.data(tagged, BoldRole).toBool());
    EXPECT_FALSE(model.data(tagged, ItalicRole).toBool());
    EXPECT_EQ(model.data(tagged, FontSizeRole).toInt(), 11);
    const QFont font = model.data(tagged, Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pointSize(), 11);
}

TEST(TableView, TakesTheModelsWidthsRowsAndName) {
    ParticipantModel model;
    model.set_rows(participants(50));
    TableView view(nullptr, QStringLiteral("Участници"), QAbstractItemView::ExtendedSelection);
    view.set_table_model(&model);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Участници"));
    EXPECT_EQ(view.columnWidth(ParticipantModel::Id), 50);
    EXPECT_EQ(view.columnWidth(ParticipantModel::Name), 200);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view.rowHeight(0), view.rowHeight(49));

    view.set_visible_rows(10);
    const int ten = view.sizeHint().height();
    view.set_visible_rows(12);
    EXPECT_EQ(view.visible_rows(), 12);
    EXPECT_EQ(view.sizeHint().height() - ten, 2 * view.row_height());

    view.selectRow(9);
    view.selectionModel()->select(model.index(3, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(view.selected_rows(), (std::vector<int>{3, 9}));
    // A refresh keeps the widths: they belong to the view's columns, not to the rows.
    model.set_rows(participants(5));
    EXPECT_EQ(view.columnWidth(ParticipantModel::Name), 200);
}

} // namespace
} // namespace tarvik
