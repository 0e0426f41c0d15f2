#include "gui/classification/results_table_model.h"
#include "gui/common/column_fit.h"
#include "gui/common/table_model.h"
#include "gui/common/table_view.h"
#include "gui/registration/users_table_model.h"
#include "model_check.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <random>
#include <span>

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
        : RowTableModel<Participant>({ColumnSpec::whole(QStringLiteral("ID"), 50),
                                      ColumnSpec::whole(QStringLiteral("Карта UID"), 120),
                                      ColumnSpec::text(QStringLiteral("Име"), 200),
                                      ColumnSpec::text(QStringLiteral("Населено място"), 150)}) {}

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

// Needs in pixels: the width given, the header's and the widest cell's, and the bound (the widest
// cell a whole column keeps whole, the least width of a text column).
ColumnNeed whole(int given, int header, int content, int up_to = 10000) {
    return {ColumnKind::Whole, given, header, content, up_to};
}
ColumnNeed text(int given, int header, int content, int least = 96) {
    return {ColumnKind::Text, given, header, content, least};
}

TEST(ColumnFit, ColumnsTakeTheirWidthHeaderAndContentWithinTheRoom) {
    struct Case {
        const char* name;
        std::vector<ColumnNeed> needs;
        int available;
        bool fill;
        std::vector<int> widths;
    };
    const auto expect_fitted = [](std::span<const Case> cases, FitOrder order) {
        for (const Case& c : cases) {
            EXPECT_EQ(fitted_column_widths(c.needs, c.available, c.fill, order), c.widths)
                << c.name;
        }
    };
    const Case cases[] = {
        {"short cells keep the given width",
         {text(100, 40, 60), whole(50, 30, 20)},
         1000,
         false,
         {100, 50}},
        {"a longer cell widens its column",
         {text(100, 40, 160), whole(50, 30, 20)},
         1000,
         false,
         {160, 50}},
        {"a long text takes twice its width where there is no more room",
         {text(100, 40, 900), text(100, 40, 60)},
         300,
         false,
         {200, 100}},
        {"spare width goes to a cut text as far as its cells need",
         {text(100, 40, 900), text(100, 40, 60)},
         1100,
         false,
         {900, 100}},
        {"spare width goes to cut texts before it fills the view",
         {text(100, 40, 900), text(100, 40, 60)},
         1200,
         true,
         {1080, 120}},
        {"spare width spreads over short columns when the view fills",
         {text(100, 40, 0), text(50, 30, 0)},
         300,
         true,
         {200, 100}},
        {"a header wider than its column is whole", {text(70, 90, 20)}, 1000, false, {90}},
        {"a whole column takes its widest cell", {whole(50, 40, 230)}, 1000, false, {230}},
        {"a status keeps its cells whole up to its limit",
         {whole(140, 60, 400, 230)},
         230,
         false,
         {230}},
        {"a status beyond its limit takes spare width",
         {whole(140, 60, 400, 230)},
         1000,
         false,
         {400}},
        {"width the cells leave empty goes first",
         {text(100, 40, 60), text(100, 40, 180)},
         240,
         false,
         {60, 180}},
        {"the widest widening gives way first",
         {text(100, 40, 200), text(100, 40, 120)},
         300,
         false,
         {180, 120}},
        {"a cut status stays at its limit while texts give way",
         {whole(140, 60, 400, 230), text(100, 40, 300)},
         400,
         false,
         {230, 170}},
        {"whole cells stay whole while texts give way below their given widths",
         {whole(50, 60, 70), text(200, 40, 400)},
         200,
         false,
         {70, 130}},
        {"texts give way down to their least, their headers eliding",
         {text(100, 40, 300), text(100, 120, 300)},
         200,
         false,
         {100, 100}},
        {"texts give way before the header of a whole column",
         {whole(50, 80, 40), text(100, 40, 300)},
         178,
         false,
         {80, 98}},
        {"an empty whole column keeps its header whole",
         {whole(50, 80, 0), whole(50, 80, 0)},
         70,
         false,
         {80, 80}},
        {"below the least the view scrolls with the headers of whole columns whole",
         {whole(50, 80, 40), text(100, 40, 300)},
         100,
         false,
         {80, 96}},
    };
    expect_fitted(cases, FitOrder::TextsFirst);
    // Texts then whole cells: a status past its limit shows whole once the texts have their given
    // widths, before they widen further.
    const std::vector<ColumnNeed> status_and_name = {whole(140, 60, 400, 230),
                                                     text(100, 40, 300, 50)};
    const Case whole_after_texts[] = {
        {"the status at its limit where texts are at their least",
         status_and_name,
         280,
         false,
         {230, 50}},
        {"the texts take their given widths first", status_and_name, 330, false, {230, 100}},
        {"the status past its limit before the texts widen further",
         status_and_name,
         400,
         false,
         {300, 100}},
        {"the texts widen once the status is whole", status_and_name, 550, false, {400, 150}},
        {"below the least the view scrolls", status_and_name, 200, false, {230, 50}},
    };
    expect_fitted(whole_after_texts, FitOrder::TextsThenWholeCells);
    // Texts before headers: a whole column's header elides, down to a few letters and never into
    // its cells, until the texts have their given widths, and shows whole before they widen.
    const std::vector<ColumnNeed> count_and_name = {whole(50, 80, 40), text(100, 40, 300)};
    const Case headers_after_texts[] = {
        {"the header at a few letters below the least", count_and_name, 100, false, {40, 96}},
        {"the texts take their given widths first", count_and_name, 140, false, {40, 100}},
        {"the header whole before the texts widen", count_and_name, 190, false, {80, 110}},
        {"the texts widen once the header is whole", count_and_name, 260, false, {80, 180}},
        {"an empty column keeps a few letters of its header",
         {whole(50, 80, 0), text(100, 40, 300)},
         120,
         false,
         {30, 96}},
    };
    expect_fitted(headers_after_texts, FitOrder::TextsBeforeHeaders);
    const ColumnTotals headers_after = column_totals(count_and_name, FitOrder::TextsBeforeHeaders);
    EXPECT_EQ(headers_after.least, 40 + 96);
    EXPECT_EQ(headers_after.given, 40 + 100);
    EXPECT_EQ(headers_after.natural, 80 + 200);
    const std::vector<ColumnNeed> needs = {whole(50, 80, 40), whole(140, 60, 400, 230),
                                           text(100, 40, 300)};
    const ColumnTotals totals = column_totals(needs);
    EXPECT_EQ(totals.least, 80 + 230 + 96);
    EXPECT_EQ(totals.given, 80 + 230 + 100);
    EXPECT_EQ(totals.whole_cells, totals.given);
    EXPECT_EQ(totals.natural, 80 + 230 + 200);
    const ColumnTotals whole_after = column_totals(needs, FitOrder::TextsThenWholeCells);
    EXPECT_EQ(whole_after.whole_cells, 80 + 400 + 100);
    EXPECT_EQ(whole_after.natural, 80 + 400 + 200);
}

TEST(ColumnFit, TheLeadingPartHasTheRoomFirst) {
    struct Case {
        const char* name;
        int available;
        int first;
    };
    // The first part takes 600 pixels at the least and 800 with its texts at their given widths;
    // the second 200 at its least and 400 at its natural width.
    const ColumnTotals first{600, 800, 900, 1000};
    const ColumnTotals second{200, 300, 300, 400};
    const Case cases[] = {
        {"the first takes every pixel beyond the second's natural width", 1600, 1200},
        {"both at the first's given widths and the second's natural width", 1200, 800},
        {"the second widens while the first keeps its given widths", 1100, 800},
        {"the second at its least, the first at its given widths", 1000, 800},
        {"the second at its least, the first giving way", 900, 700},
        {"the first below its least (it scrolls)", 700, 500},
        {"no room at all", 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leading_part_width(first, second, c.available), c.first) << c.name;
    }
}

// Needs of a table of one to eight columns: widths, headers and cells of any size, whole columns
// with and without a bound, text columns with a least of their own.
std::vector<ColumnNeed> random_needs(std::mt19937& random) {
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<ColumnNeed> needs(static_cast<std::size_t>(between(1, 8)));
    for (ColumnNeed& need : needs) {
        const bool is_whole = between(0, 1) == 0;
        need.kind = is_whole ? ColumnKind::Whole : ColumnKind::Text;
        need.given = between(30, 300);
        need.header = between(20, 150);
        need.content = between(0, 600);
        need.bound =
            is_whole ? (between(0, 1) == 0 ? need.bound : between(30, 400)) : between(20, 150);
    }
    return needs;
}

int sum(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// The first whole column narrower than its header, or -1.
int cut_whole_header(const std::vector<ColumnNeed>& needs, const std::vector<int>& widths) {
    for (std::size_t column = 0; column < needs.size(); ++column) {
        if (needs[column].kind == ColumnKind::Whole && widths[column] < needs[column].header) {
            return static_cast<int>(column);
        }
    }
    return -1;
}

// Two tables side by side, as the classification page holds the results and the teams, in every
// room from none to beyond both natural widths.
TEST(ColumnFit, TwoPartsSideBySideNeverNarrowAColumnInAWiderRoom) {
    std::mt19937 random(20261216);
    for (int trial = 0; trial < 60; ++trial) {
        const std::vector<ColumnNeed> first_needs = random_needs(random);
        const std::vector<ColumnNeed> second_needs = random_needs(random);
        const bool fill = trial % 2 == 1;
        constexpr FitOrder kFirstOrder = FitOrder::TextsThenWholeCells;
        constexpr FitOrder kSecondOrders[] = {FitOrder::TextsFirst, FitOrder::TextsThenWholeCells,
                                              FitOrder::TextsBeforeHeaders};
        const FitOrder second_order = kSecondOrders[trial % 3];
        const bool second_headers_give_way = second_order == FitOrder::TextsBeforeHeaders;
        const ColumnTotals first = column_totals(first_needs, kFirstOrder);
        const ColumnTotals second = column_totals(second_needs, second_order);
        std::vector<int> first_before(first_needs.size(), 0);
        std::vector<int> second_before(second_needs.size(), 0);
        for (int room = 0; room <= first.natural + second.natural + 300; ++room) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", room " << room);
            const int first_width = leading_part_width(first, second, room);
            const std::vector<int> first_widths =
                fitted_column_widths(first_needs, first_width, fill, kFirstOrder);
            const std::vector<int> second_widths =
                fitted_column_widths(second_needs, room - first_width, false, second_order);
            for (std::size_t column = 0; column < first_needs.size(); ++column) {
                ASSERT_GE(first_widths[column], first_before[column]) << "first, column " << column;
            }
            for (std::size_t column = 0; column < second_needs.size(); ++column) {
                ASSERT_GE(second_widths[column], second_before[column])
                    << "second, column " << column;
            }
            first_before = first_widths;
            second_before = second_widths;
            // A whole column's header is whole in every room, the scrolled ones too, unless its
            // order lets it give way; then it is whole at the part's natural width.
            ASSERT_EQ(cut_whole_header(first_needs, first_widths), -1) << "first";
            if (!second_headers_give_way || room >= first.given + second.natural) {
                ASSERT_EQ(cut_whole_header(second_needs, second_widths), -1) << "second";
            }
            if (room < first.least + second.least) {
                continue; // the first scrolls
            }
            ASSERT_LE(sum(first_widths) + sum(second_widths), room);
            // Whole cells up to their bounds are whole wherever neither part scrolls; past their
            // bounds once the texts are at their given widths beside the second's natural width.
            const bool long_cells_room = room >= first.whole_cells + second.natural;
            for (std::size_t column = 0; column < first_needs.size(); ++column) {
                const ColumnNeed& need = first_needs[column];
                if (need.kind == ColumnKind::Whole) {
                    ASSERT_GE(first_widths[column],
                              long_cells_room ? need.content : std::min(need.content, need.bound))
                        << "first, column " << column;
                } else if (sum(second_widths) > second.least) {
                    // The first's texts have their given widths before the second widens.
                    ASSERT_GE(first_widths[column], std::min(need.content, need.given))
                        << "first, column " << column;
                }
            }
            for (std::size_t column = 0; column < second_needs.size(); ++column) {
                const ColumnNeed& need = second_needs[column];
                if (need.kind == ColumnKind::Whole) {
                    ASSERT_GE(second_widths[column], std::min(need.content, need.bound))
                        << "second, column " << column;
                }
            }
        }
    }
}

// The participants table and the results table of a big event, one cell long: the card UID or
// the status of `long_row` (none for -1).
std::unique_ptr<TableModel> participants_with_long_card(int rows, int long_row) {
    std::vector<UserTableRow> lines;
    for (int row = 0; row < rows; ++row) {
        const QString card = row == long_row ? QStringLiteral("04A1B2C3D4E5F60718293A4B5C6D7E8F")
                                             : QStringLiteral("%1").arg(row, 8, 16, QChar(u'0'));
        lines.push_back({DbRow{{"id", row + 1}, {"card_uid", card}, {"name", "Иван"}}, "21"});
    }
    auto model = std::make_unique<UsersTableModel>();
    model->set_rows(std::move(lines));
    return model;
}

QString missing_devices_status(int devices) {
    QStringList numbers;
    for (int device = 1; device <= devices; ++device) {
        numbers.append(QString::number(device));
    }
    return QStringLiteral("Некласиран (липсва поне едно от %1)").arg(numbers.join(", "));
}

ResultLine result_line(int row, const QString& status) {
    ResultLine line;
    line.cells = {QString::number(row + 1),
                  QString::number(100 + row),
                  "Иван Петров",
                  "Ловеч",
                  "3/3 (1,2,3)",
                  "01:02:03",
                  "21М",
                  status,
                  "00:00:00-01:02:03",
                  "09:00:00-10:02:03"};
    line.result_index = static_cast<std::size_t>(row);
    return line;
}

std::unique_ptr<TableModel> results_with_long_status(int rows, int long_row) {
    std::vector<ResultLine> lines;
    for (int row = 0; row < rows; ++row) {
        lines.push_back(
            result_line(row, row == long_row ? missing_devices_status(11) : "Класиран"));
    }
    auto model = std::make_unique<ResultsTableModel>();
    model->set_rows(std::move(lines));
    return model;
}

TEST(ColumnFit, EveryRowOfABigTableMeasuresAWholeColumn) {
    constexpr int kRows = 5000;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TableModel>(int rows, int long_row)> table;
        int column;
    };
    const Case cases[] = {
        {"a card UID", participants_with_long_card, UsersTableModel::CardUid},
        {"a status", results_with_long_status, StatusColumn},
    };
    const QFont font = QApplication::font();
    const auto content = [&](const Case& c, int long_row) {
        const auto model = c.table(kRows, long_row);
        return column_needs(*model, font, font).at(static_cast<std::size_t>(c.column)).content;
    };
    for (const Case& c : cases) {
        const int near_the_top = content(c, 10);
        EXPECT_GT(near_the_top, content(c, -1)) << c.what;
        // Past the first thousand rows, on a row that a text column's sample passes by.
        EXPECT_EQ(content(c, 1500), near_the_top) << c.what;
    }
}

TEST(TableView, AStatusPastItsLimitElidesWhereTheResultsLackTheRoomAndShowsWholeWhereTheyHaveIt) {
    ResultsTableModel model;
    const QString missing = missing_devices_status(50);
    const QString late = QStringLiteral("Извън контролно време (+01:23:45)");
    std::vector<ResultLine> lines;
    for (int row = 0; row < 20; ++row) {
        lines.push_back(result_line(row, row == 3 ? missing : row == 5 ? late : "Класиран"));
    }
    model.set_rows(std::move(lines));
    TableView view(nullptr, QStringLiteral("Резултати от класирането"));
    view.set_table_model(&model);
    const ColumnNeed& status = view.column_needs().at(StatusColumn);
    ASSERT_GT(status.content, 1100) << "the list of missing devices alone is wider than the view";

    view.resize(1100 + view.width_beside_columns(), 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.cell_tool_tip(model.index(3, StatusColumn)), missing);
    EXPECT_EQ(view.cell_tool_tip(model.index(5, StatusColumn)), QString());

    view.set_fit_order(FitOrder::TextsThenWholeCells);
    view.resize(column_totals(view.column_needs(), FitOrder::TextsThenWholeCells).whole_cells +
                    view.width_beside_columns(),
                400);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.cell_tool_tip(model.index(3, StatusColumn)), QString());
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

    // A view too narrow for the least of its columns scrolls sideways instead of cutting a
    // number; the settlement's header, which gave way with its text, shows whole under the
    // pointer.
    view.resize(200, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(view.cell_tool_tip(model.index(row, ParticipantModel::Card)), QString());
    }
    EXPECT_EQ(view.header_tool_tip(ParticipantModel::Card), QString());
    EXPECT_EQ(view.header_tool_tip(ParticipantModel::Settlement), QStringLiteral("Населено място"));
    view.resize(800, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.header_tool_tip(ParticipantModel::Settlement), QString());
    EXPECT_EQ(view.columnWidth(ParticipantModel::Settlement), 150);
}

TEST(TableView, CellsUnderASpanAskForNoWidthAndAResetDropsTheSpans) {
    ParticipantModel model;
    std::vector<Participant> rows = participants(3);
    rows[1].name = QString(QStringLiteral("═══ Горна Оряховица ═══ ")).repeated(4);
    model.set_rows(rows);
    TableView view(nullptr, QStringLiteral("Участници"));
    view.set_table_model(&model);
    EXPECT_EQ(view.columnWidth(ParticipantModel::Name), 400);

    view.span_rows({{1, ParticipantModel::Name}});
    EXPECT_EQ(view.columnSpan(1, ParticipantModel::Name), 2);
    EXPECT_EQ(view.columnWidth(ParticipantModel::Name), 200);

    model.set_rows(rows);
    EXPECT_EQ(view.columnSpan(1, ParticipantModel::Name), 1);
    EXPECT_EQ(view.columnWidth(ParticipantModel::Name), 400);
}

} // namespace
} // namespace tarvik
