// A screen table's refresh through the common model and view against the store read it stands
// on: 10,000 participant-shaped rows read with get_all_users, turned into rows, put into the
// model (one reset) and shown by a view on the offscreen platform until its events are
// processed. Paired rounds alternate which side runs first; the figure is the ratio of the
// medians, refresh / read.

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/table_model.h"
#include "gui/common/table_view.h"
#include "support/paired_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using tarvik::bench::median;
using tarvik::bench::milliseconds_of;

using namespace tarvik;

constexpr int kParticipants = 10000;
constexpr int kRounds = 15;

struct ParticipantRow {
    std::int64_t id;
    QString card_uid;
    QString name;
    QString family;
    QString gender;
    std::int64_t age_group;
    QString settlement;
    QString start_number;
    QString registered;
};

class ParticipantModel : public RowTableModel<ParticipantRow> {
public:
    ParticipantModel()
        : RowTableModel<ParticipantRow>({ColumnSpec::whole(QStringLiteral("ID"), 40),
                                         ColumnSpec::whole(QStringLiteral("Карта UID"), 100),
                                         ColumnSpec::text(QStringLiteral("Име"), 100),
                                         ColumnSpec::text(QStringLiteral("Фамилия"), 100),
                                         ColumnSpec::whole(QStringLiteral("Пол"), 60),
                                         ColumnSpec::whole(QStringLiteral("Група"), 60),
                                         ColumnSpec::text(QStringLiteral("Населено място"), 120),
                                         ColumnSpec::whole(QStringLiteral("Номер"), 60),
                                         ColumnSpec::whole(QStringLiteral("Регистрация"), 120)}) {}

protected:
    QString cell_of(const ParticipantRow& row, int column) const override {
        switch (column) {
        case 0:
            return QString::number(row.id);
        case 1:
            return row.card_uid;
        case 2:
            return row.name;
        case 3:
            return row.family;
        case 4:
            return row.gender;
        case 5:
            return QString::number(row.age_group);
        case 6:
            return row.settlement;
        case 7:
            return row.start_number;
        default:
            return row.registered;
        }
    }
    QVariant identity_of(const ParticipantRow& row) const override {
        return QVariant::fromValue(row.id);
    }
};

std::vector<ParticipantRow> rows_of(const DbRows& users) {
    std::vector<ParticipantRow> rows;
    rows.reserve(users.size());
    for (const DbRow& user : users) {
        rows.push_back({user["id"].to_int(), user["card_uid"].to_text(), user["name"].to_text(),
                        user["family"].to_text(), user["gender"].to_text(),
                        user["age_group"].to_int(), user["settlement"].to_text(),
                        user["start_number"].to_text(), user["registration_date"].to_text()});
    }
    return rows;
}

void fill(DatabaseManager& db) {
    for (int n = 0; n < kParticipants; ++n) {
        User user(QStringLiteral("%1").arg(0x04A10000 + n, 8, 16, QLatin1Char('0')).toUpper(),
                  QStringLiteral("Иван"));
        user.family = QStringLiteral("Петров%1").arg(n % 97);
        user.gender = n % 2 == 0 ? QStringLiteral("Мъж") : QStringLiteral("Жена");
        user.age_group = n % 12 + 1;
        user.settlement = Config::DEFAULT_SETTLEMENTS.at(n % Config::DEFAULT_SETTLEMENTS.size());
        user.start_number = n;
        const WriteResult added = db.add_user(user);
        if (!added.ok) {
            std::fprintf(stderr, "filling the store failed: %s\n", qUtf8Printable(added.error));
            std::exit(1);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Console::set_sink([](const QString&) {});
    QTemporaryDir folder;
    Config config(std::filesystem::path(folder.path().toStdString()));
    DatabaseManager db(config);
    fill(db);

    ParticipantModel model;
    TableView view(nullptr, QStringLiteral("Участници"));
    view.set_table_model(&model);
    view.set_visible_rows(20);
    view.resize(1000, view.height());
    view.show();
    QApplication::processEvents();

    const auto read = [&] {
        DbRows users = db.get_all_users();
        if (users.size() != static_cast<std::size_t>(kParticipants)) {
            std::fprintf(stderr, "unexpected row count %zu\n", users.size());
        }
    };
    const auto refresh = [&] {
        model.set_rows(rows_of(db.get_all_users()));
        view.viewport()->update();
        QApplication::processEvents();
    };
    std::vector<double> reads, refreshes, ratios;
    for (int round = 0; round < kRounds; ++round) {
        double read_ms = 0, refresh_ms = 0;
        if (round % 2 == 0) {
            read_ms = milliseconds_of(read);
            refresh_ms = milliseconds_of(refresh);
        } else {
            refresh_ms = milliseconds_of(refresh);
            read_ms = milliseconds_of(read);
        }
        reads.push_back(read_ms);
        refreshes.push_back(refresh_ms);
        ratios.push_back(refresh_ms / read_ms);
    }
    std::printf("table refresh, %d participant rows, %d paired rounds (medians)\n", kParticipants,
                kRounds);
    std::printf("  store read (get_all_users):          %8.2f ms\n", median(reads));
    std::printf("  refresh (read, rows, reset, shown):  %8.2f ms\n", median(refreshes));
    std::printf("  ratio refresh / read:                %8.2f (median of the rounds' ratios)\n",
                median(ratios));
    return 0;
}
