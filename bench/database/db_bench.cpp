// The store against the same statements run directly with SQLiteCpp, in the same run and on the
// same kind of file. Each figure is store time / direct time; the direct code keeps its prepared
// statements, as the best hand-written code would.

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarvik;
namespace fs = std::filesystem;

constexpr int kParticipants = 10000;
constexpr int kCheckinsEach = 13;
constexpr int kCheckinCards = 500;

const char* const kUserSelect =
    "SELECT id, card_uid, name, surname, family, gender, age_group, settlement, start_number, "
    "registration_date FROM users ORDER BY registration_date DESC, id";
const char* const kCheckinSelect =
    "SELECT id, card_uid, device_id, checkin_time, checkin_timestamp, route_option, "
    "time_in_seconds, unix_time, raw_data, block_number, checkpoint_type, device_description, "
    "is_start_checkpoint, is_final_checkpoint, is_intermediate_final, is_mandatory FROM checkins "
    "WHERE card_uid = ? AND route_option = ? ORDER BY time_in_seconds, id";

// A store on its own file in a temporary folder.
struct StoreFile {
    StoreFile() : config(fs::path(folder.path().toStdString())) {
        Console::set_sink([](const QString&) {});
        db = std::make_unique<DatabaseManager>(config);
    }
    QTemporaryDir folder;
    Config config;
    std::unique_ptr<DatabaseManager> db;
};

QString card_of(int n) {
    return QStringLiteral("CARD%1").arg(n, 6, 10, QLatin1Char('0'));
}

// --- save_checkin ----------------------------------------------------------------------------

// Each write moves the passage time, so every call writes (an insert first, then updates).
void BM_SaveCheckin_Direct(benchmark::State& state) {
    StoreFile file;
    file.db->close();
    SQLite::Database db(file.config.DATABASE_PATH, SQLite::OPEN_READWRITE | SQLite::OPEN_FULLMUTEX,
                        5000);
    SQLite::Statement device(db, "SELECT description, is_start_device, is_final_device, "
                                 "is_intermediate_final FROM devices WHERE device_id = ?");
    SQLite::Statement existing(db, "SELECT id, time_in_seconds FROM checkins WHERE card_uid = ? "
                                   "AND device_id = ? AND route_option = ? ORDER BY id LIMIT 1");
    SQLite::Statement update(
        db, "UPDATE checkins SET checkin_time = ?, time_in_seconds = ?, unix_time = ?, "
            "raw_data = ?, block_number = ?, checkpoint_type = ?, device_description = ?, "
            "is_start_checkpoint = ?, is_final_checkpoint = ?, is_intermediate_final = ?, "
            "is_mandatory = 1, checkin_timestamp = CURRENT_TIMESTAMP WHERE id = ?");
    SQLite::Statement insert(
        db, "INSERT INTO checkins (card_uid, device_id, checkin_time, route_option, "
            "time_in_seconds, unix_time, raw_data, block_number, checkpoint_type, "
            "device_description, is_start_checkpoint, is_final_checkpoint, is_intermediate_final, "
            "is_mandatory) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::string card = card_of(static_cast<int>(n % kCheckinCards)).toStdString();
        const std::int64_t device_id = n % 10 + 1;
        const std::int64_t seconds = n;
        ++n;
        db.exec("BEGIN IMMEDIATE");
        device.bind(1, device_id);
        std::string description;
        int start = 0, final_flag = 0, intermediate = 0;
        if (device.executeStep()) {
            description = device.getColumn(0).getString();
            start = device.getColumn(1).getInt();
            final_flag = device.getColumn(2).getInt();
            intermediate = device.getColumn(3).getInt();
        }
        device.reset();
        existing.bind(1, card);
        existing.bind(2, device_id);
        existing.bind(3, 1);
        const bool found = existing.executeStep();
        const std::int64_t id = found ? existing.getColumn(0).getInt64() : 0;
        existing.reset();
        char time_text[32];
        std::snprintf(time_text, sizeof time_text, "%02lld:%02lld:%02lld",
                      static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds % 3600 / 60),
                      static_cast<long long>(seconds % 60));
        SQLite::Statement& write = found ? update : insert;
        int i = 1;
        if (!found) {
            write.bind(i++, card);
            write.bind(i++, device_id);
        }
        write.bind(i++, std::string(time_text));
        if (!found) {
            write.bind(i++, 1);
        }
        write.bind(i++, seconds);
        write.bind(i++, std::int64_t{0});
        write.bind(i++, std::string());
        write.bind(i++, std::int64_t{0});
        write.bind(i++, std::string("C"));
        write.bind(i++, description);
        write.bind(i++, start);
        write.bind(i++, final_flag);
        write.bind(i++, intermediate);
        if (found) {
            write.bind(i++, id);
        }
        write.exec();
        write.reset();
        db.exec("COMMIT");
    }
}

void BM_SaveCheckin_Store(benchmark::State& state) {
    StoreFile file;
    std::int64_t n = 0;
    const CardInfo info;
    for (auto _ : state) {
        const QString card = card_of(static_cast<int>(n % kCheckinCards));
        if (!file.db->save_checkin(card, n % 10 + 1, n, info)) {
            state.SkipWithError("save_checkin failed");
            break;
        }
        ++n;
    }
}

// --- reads on a large database ---------------------------------------------------------------

StoreFile& large_store() {
    static StoreFile file = [] {
        StoreFile made;
        made.db->close();
        {
            SQLite::Database db(made.config.DATABASE_PATH, SQLite::OPEN_READWRITE);
            db.exec("BEGIN");
            SQLite::Statement user(db, "INSERT INTO users (card_uid, name, surname, family, "
                                       "gender, age_group, settlement, start_number) "
                                       "VALUES (?, 'Иван', '', 'Петров', 'Мъж', ?, 'Троян', ?)");
            SQLite::Statement checkin(
                db, "INSERT INTO checkins (card_uid, device_id, checkin_time, time_in_seconds, "
                    "raw_data, device_description) VALUES (?, ?, '10:00:00', ?, "
                    "'CHECKIN:...', 'Контролна точка')");
            for (int n = 0; n < kParticipants; ++n) {
                const std::string card = card_of(n).toStdString();
                user.bind(1, card);
                user.bind(2, n % 12 + 1);
                user.bind(3, n + 1);
                user.exec();
                user.reset();
                for (int d = 0; d < kCheckinsEach; ++d) {
                    checkin.bind(1, card);
                    checkin.bind(2, d + 1);
                    checkin.bind(3, 1000 + d * 60);
                    checkin.exec();
                    checkin.reset();
                }
            }
            db.exec("COMMIT");
        }
        made.db->reconnect();
        return made;
    }();
    return file;
}

struct UserRow {
    std::int64_t id = 0;
    std::string card_uid, name, surname, family, gender;
    std::int64_t age_group = 0;
    std::string settlement;
    std::int64_t start_number = 0;
    std::string registration_date;
};

void BM_AllUsers_Direct(benchmark::State& state) {
    SQLite::Database db(large_store().config.DATABASE_PATH,
                        SQLite::OPEN_READWRITE | SQLite::OPEN_FULLMUTEX, 5000);
    SQLite::Statement query(db, kUserSelect);
    for (auto _ : state) {
        std::vector<UserRow> rows;
        while (query.executeStep()) {
            UserRow row;
            row.id = query.getColumn(0).getInt64();
            row.card_uid = query.getColumn(1).getString();
            row.name = query.getColumn(2).getString();
            row.surname = query.getColumn(3).getString();
            row.family = query.getColumn(4).getString();
            row.gender = query.getColumn(5).getString();
            row.age_group = query.getColumn(6).getInt64();
            row.settlement = query.getColumn(7).getString();
            row.start_number = query.getColumn(8).getInt64();
            row.registration_date = query.getColumn(9).getString();
            rows.push_back(std::move(row));
        }
        query.reset();
        benchmark::DoNotOptimize(rows);
    }
}

void BM_AllUsers_Store(benchmark::State& state) {
    DatabaseManager& db = *large_store().db;
    for (auto _ : state) {
        DbRows rows = db.get_all_users();
        if (rows.size() != kParticipants) {
            state.SkipWithError("wrong number of participants");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}

struct CheckinRow {
    std::int64_t id = 0;
    std::string card_uid;
    std::int64_t device_id = 0;
    std::string checkin_time, checkin_timestamp;
    std::int64_t route_option = 0, time_in_seconds = 0, unix_time = 0;
    std::string raw_data;
    std::int64_t block_number = 0;
    std::string checkpoint_type, device_description;
    std::int64_t is_start = 0, is_final = 0, is_intermediate = 0, is_mandatory = 0;
};

void BM_CardCheckins_Direct(benchmark::State& state) {
    SQLite::Database db(large_store().config.DATABASE_PATH,
                        SQLite::OPEN_READWRITE | SQLite::OPEN_FULLMUTEX, 5000);
    SQLite::Statement query(db, kCheckinSelect);
    int n = 0;
    for (auto _ : state) {
        query.bind(1, card_of(n++ % kParticipants).toStdString());
        query.bind(2, 1);
        std::vector<CheckinRow> rows;
        while (query.executeStep()) {
            CheckinRow row;
            row.id = query.getColumn(0).getInt64();
            row.card_uid = query.getColumn(1).getString();
            row.device_id = query.getColumn(2).getInt64();
            row.checkin_time = query.getColumn(3).getString();
            row.checkin_timestamp = query.getColumn(4).getString();
            row.route_option = query.getColumn(5).getInt64();
            row.time_in_seconds = query.getColumn(6).getInt64();
            row.unix_time = query.getColumn(7).getInt64();
            row.raw_data = query.getColumn(8).getString();
            row.block_number = query.getColumn(9).getInt64();
            row.checkpoint_type = query.getColumn(10).getString();
            row.device_description = query.getColumn(11).getString();
            row.is_start = query.getColumn(12).getInt64();
            row.is_final = query.getColumn(13).getInt64();
            row.is_intermediate = query.getColumn(14).getInt64();
            row.is_mandatory = query.getColumn(15).getInt64();
            rows.push_back(std::move(row));
        }
        query.reset();
        benchmark::DoNotOptimize(rows);
    }
}

void BM_CardCheckins_Store(benchmark::State& state) {
    DatabaseManager& db = *large_store().db;
    int n = 0;
    for (auto _ : state) {
        DbRows rows = db.get_checkins_for_route(card_of(n++ % kParticipants), 1);
        if (rows.size() != kCheckinsEach) {
            state.SkipWithError("wrong number of check-ins");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}

// Collects the time of every run, so the rounds of one benchmark can be reduced to a median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            units[run.run_name.function_name] = run.time_unit;
        }
    }

    double median(const std::string& name) const {
        std::vector<double> values = times.at(name);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::map<std::string, std::vector<double>> times;
    std::map<std::string, benchmark::TimeUnit> units;
};

void print_ratio(const RatioReporter& reporter, const std::string& name, double target) {
    const std::string direct = "BM_" + name + "_Direct";
    const std::string store = "BM_" + name + "_Store";
    if (!reporter.times.count(direct) || !reporter.times.count(store)) {
        return;
    }
    const double ratio = reporter.median(store) / reporter.median(direct);
    const char* unit = benchmark::GetTimeUnitString(reporter.units.at(store));
    std::printf("%-14s store %10.3f %s, direct %10.3f %s, ratio %.2f (target at most %.1f: %s)\n",
                name.c_str(), reporter.median(store), unit, reporter.median(direct), unit, ratio,
                target, ratio <= target ? "met" : "NOT met");
}

struct Pair {
    std::string name;
    void (*direct)(benchmark::State&);
    void (*store)(benchmark::State&);
    benchmark::TimeUnit unit;
    double min_time;
};

// Direct and store runs alternate, round after round, so drift in the machine's load and in
// the disk's sync times falls on both alike; each side's figure is the median of its rounds.
void register_rounds(int rounds) {
    const std::vector<Pair> pairs = {
        {"SaveCheckin", BM_SaveCheckin_Direct, BM_SaveCheckin_Store, benchmark::kMicrosecond, 1.0},
        {"AllUsers", BM_AllUsers_Direct, BM_AllUsers_Store, benchmark::kMillisecond, 0.5},
        {"CardCheckins", BM_CardCheckins_Direct, BM_CardCheckins_Store, benchmark::kMicrosecond,
         0.5},
    };
    for (const Pair& pair : pairs) {
        for (int round = 0; round < rounds; ++round) {
            benchmark::RegisterBenchmark(("BM_" + pair.name + "_Direct").c_str(), pair.direct)
                ->Unit(pair.unit)
                ->MinTime(pair.min_time);
            benchmark::RegisterBenchmark(("BM_" + pair.name + "_Store").c_str(), pair.store)
                ->Unit(pair.unit)
                ->MinTime(pair.min_time);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    register_rounds(7);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian times, store against direct SQLiteCpp:\n");
    print_ratio(reporter, "SaveCheckin", 1.3);
    print_ratio(reporter, "AllUsers", 2.0);
    print_ratio(reporter, "CardCheckins", 2.0);
    benchmark::Shutdown();
    return 0;
}
