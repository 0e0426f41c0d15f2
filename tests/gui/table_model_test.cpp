#include "gui/common/column_fit.h"
#include "gui/common/table_model.h"
#include "gui/common/table_view.h"
#include "model_check.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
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
    const test::ModelCheck check(&model, "participants");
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

TEST(ColumnFit, ColumnsTakeTheirWidthHeaderAndContentWithinTheRoom) {
    struct Case {
        const char* name;
        std::vector<ColumnNeed> needs; // given, header, content
        int available;
        bool fill;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"short cells keep the given width", {{100, 40, 60}, {50, 30, 20}}, 1000, false, {100, 50}},
        {"a longer cell widens its column", {{100, 40, 160}, {50, 30, 20}}, 1000, false, {160, 50}},
        {"no column grows past twice its width", {{100, 40, 900}}, 1000, false, {200}},
        {"a header wider than its column is whole", {{70, 90, 20}}, 1000, false, {90}},
        {"spare width spreads when the view fills",
         {{100, 40, 0}, {50, 30, 0}},
         300,
         true,
         {200, 100}},
        {"width the cells leave empty goes first",
         {{100, 40, 60}, {100, 40, 180}},
         240,
         false,
         {60, 180}},
        {"the widest widening gives way first",
         {{100, 40, 200}, {100, 40, 120}},
         300,
         false,
         {180, 120}},
        {"given widths give way down to the headers",
         {{100, 40, 0}, {100, 60, 0}},
         120,
         false,
         {50, 70}},
        {"headers give way only to a view too narrow for them",
         {{100, 80, 0}, {100, 80, 0}},
         100,
         false,
         {50, 50}},
        {"below the least widths the view scrolls",
         {{100, 80, 0}, {100, 80, 0}},
         20,
         false,
         {30, 30}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitted_column_widths(c.needs, c.available, c.fill), c.widths) << c.name;
    }
}

TEST(TableView, LongCellsElideWithTheirWholeTextUnderThePointer) {
    const QString long_settlement = QString(QStringLiteral("Горна Оряховица ")).repeated(20);
    ParticipantModel model;
    std::vector<Participant> rows = participants(3);
    rows[1].settlement = long_settlement;
    model.set_rows(rows);
    TableView view(nullptr, QStringLiteral("Участници"));
    view.set_table_model(&model);

    // Twice its width, no more; a refresh without the long text gives the width back.
    EXPECT_EQ(view.columnWidth(ParticipantModel::Settlement), 300);
    EXPECT_EQ(view.cell_tool_tip(model.index(1, ParticipantModel::Settlement)), long_settlement);
    EXPECT_EQ(view.cell_tool_tip(model.index(0, ParticipantModel::Settlement)), QString());
    model.set_rows(participants(3));
    EXPECT_EQ(view.columnWidth(ParticipantModel::Settlement), 150);

    // A view narrower than its headers keeps every column in sight and cuts the headers.
    view.resize(200, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int total = 0;
    for (int column = 0; column < model.columnCount(); ++column) {
        total += view.columnWidth(column);
    }
    EXPECT_LE(total, view.viewport()->width());
    EXPECT_EQ(view.header_tool_tip(ParticipantModel::Settlement), QStringLiteral("Населено място"));
    view.resize(800, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.header_tool_tip(ParticipantModel::Settlement), QString());
    EXPECT_EQ(view.columnWidth(ParticipantModel::Settlement), 150);
}

} // namespace
} // namespace tarvik
