/*
 * Fills a database with a generated event: participants with varied names, settlements and start
 * numbers, their check-ins along the course, the settlements they come from and the start groups
 * they belong to. Every value follows from the participant's index, so the same count always
 * produces the same event. fill_sample_event adds each user and then that user's race, and goes on
 * after a failed write; its result stays true only if every write reported ok. All writes run
 * under UnsyncedWrites, which changes two connection settings for the duration and restores them
 * afterwards.
 */
#include "sample_event.h"

#include "base/card_info.h"
#include "database/db_manager.h"
#include "database/models.h"
#include "start_groups/start_group_participant.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tarvik::test {
namespace {

// Indices cycle through these tables by modulo, so each table's length sets how often its entries
// repeat.
const char* const kNames[] = {"Иван",      "Мария",      "Георги",    "Елена",   "Николай",
                              "Десислава", "Стефан",     "Радостина", "Петър",   "Виктория",
                              "Калоян",    "Теодора",    "Борислав",  "Гергана", "Димитър",
                              "Силвия",    "Александър", "Цветелина", "Мартин",  "Ралица"};
// Indexed by index / 3, so three consecutive participants share a family name.
const char* const kFamilies[] = {"Петров",  "Георгиева",         "Стоянов",  "Димитрова",
                                 "Тодоров", "Иванова-Шишманова", "Колев",    "Николова",
                                 "Христов", "Маринова",          "Ангелов",  "Василева",
                                 "Митев",   "Симеонова",         "Йорданов", "Кирилова",
                                 "Лазаров", "Борисова",          "Ковачев"};
const char* const kSettlements[] = {"Троян",   "Ловеч",           "Априлци",       "Тетевен",
                                    "Габрово", "Горна Оряховица", "Велико Търново"};
// A name of 59 characters and settlements far longer than any column.
const char* const kLongName = "Христо-Александър";
const char* const kLongFamily = "Попконстантинов-Светославов-Хаджиниколови";
// sample_user picks the first of these when index % 17 == 9 and the second when index % 13 == 4;
// the first test wins when both hold.
const char* const kLongSettlements[] = {
    "Село Голямо Белово край язовир Белмекен, община Белово, област Пазарджик",
    "Горно Драглище над Разложката котловина"};
// No more groups are made than there are names here; participants beyond them all go into the last
// group.
const char* const kGroupNames[] = {"I",    "II",  "III",  "IV",    "V",   "VI",   "VII",
                                   "VIII", "IX",  "X",    "XI",    "XII", "XIII", "XIV",
                                   "XV",   "XVI", "XVII", "XVIII", "XIX", "XX"};
// Also sets the start spacing within a group, which begins again with each group.
constexpr int kGroupSize = 30;
// Every device of the full course, in course order; each route asks for some of them.
const std::vector<std::int64_t> kCourse = {13, 1, 2, 3, 4, 5, 14, 6, 7, 8, 9, 10, 15};
constexpr std::int64_t kStartDevice = 13;
constexpr std::int64_t kFinishDevice = 15;
// Seconds from 2025-01-01 00:00:00 (the readers' epoch) to the race day, 2025-06-14.
constexpr std::int64_t kRaceDay = 164 * 86400;

// Gives an array's length as an int, for modulo with int indices.
template <typename T, std::size_t N> constexpr int count_of(const T (&)[N]) {
    return static_cast<int>(N);
}

// The checkpoint type stored with a check-in follows from its device alone; the start, the finish
// and device 14 each get their own type, and every other device shares one.
QString checkpoint_type_of(std::int64_t device) {
    switch (device) {
    case kStartDevice:
        return QStringLiteral("S");
    case kFinishDevice:
        return QStringLiteral("F");
    case 14:
        return QStringLiteral("I");
    default:
        return QStringLiteral("C");
    }
}

// The result is the save's ok flag. The device's own time is set only when asked for; otherwise
// unix_time is left untouched here.
bool add_checkin(DatabaseManager& db, const QString& card, std::int64_t device,
                 std::int64_t seconds, bool with_device_time) {
    CardInfo record;
    record.card_id = card;
    record.device_id = device;
    record.time_seconds = seconds;
    record.checkpoint_type = checkpoint_type_of(device);
    if (with_device_time) {
        // The race day's offset plus the second of the day gives the absolute device time.
        record.unix_time = kRaceDay + seconds;
    }
    return db.save_checkin(card, device, seconds, record).ok;
}

// How a participant's race went; every status of the classification comes from one of these.
enum class Race {
    Whole,          // the whole course in 35 to 74 minutes (over the hour's control time from 61)
    MissingDevices, // two devices left out
    OverTime,       // 72:30, 12:30 over the control time
    NoFinish,
    NoStart,
    ZeroTime,        // the finish at the start's second
    NoDevices,       // start and finish only
    FinishDayBefore, // a finish more than a day before the start: a negative time
    NotRun,          // registered, never at the start
};

// Each block of 20 indices holds 12 whole races and one race of each other kind. For example,
// index 33 gives 33 % 20 = 13, so that participant runs over time.
Race race_of(int index) {
    switch (index % 20) {
    case 12:
        return Race::MissingDevices;
    case 13:
        return Race::OverTime;
    case 14:
        return Race::NoFinish;
    case 15:
        return Race::NoStart;
    case 16:
        return Race::ZeroTime;
    case 17:
        return Race::NoDevices;
    case 18:
        return Race::FinishDayBefore;
    case 19:
        return Race::NotRun;
    default:
        return Race::Whole;
    }
}

// NotRun skips every device, so that participant has no check-ins at all. ZeroTime, OverTime,
// FinishDayBefore and Whole skip nothing.
bool skips(Race race, std::int64_t device) {
    switch (race) {
    case Race::MissingDevices:
        return device == 3 || device == 4;
    case Race::NoFinish:
        return device == kFinishDevice;
    case Race::NoStart:
        return device == kStartDevice;
    case Race::NoDevices:
        return device != kStartDevice && device != kFinishDevice;
    case Race::NotRun:
        return true;
    default:
        return false;
    }
}

// The check-ins of participant `index` starting at `start` (seconds of the day).
bool add_race(DatabaseManager& db, const QString& card, int index, std::int64_t start) {
    const Race race = race_of(index);
    const bool with_device_time = index % 2 == 1;
    // This race writes its own three check-ins: the start and device 1 a day after `start`, and
    // the finish an hour before it. Finish minus start is therefore -3600 - 86400 = -90000
    // seconds.
    if (race == Race::FinishDayBefore) {
        return add_checkin(db, card, kStartDevice, start + 86400, with_device_time) &&
               add_checkin(db, card, 1, start + 86400 + 600, with_device_time) &&
               add_checkin(db, card, kFinishDevice, start - 3600, with_device_time);
    }
    // The running time in seconds. For example, index 5 gives (35 + 35 % 40) minutes plus 5
    // seconds, which is 4205 seconds. The general range is 35 to 74 minutes plus up to 59 seconds.
    const std::int64_t running = race == Race::OverTime ? 72 * 60 + 30
                                 : race == Race::ZeroTime
                                     ? 0
                                     : (35 + (index * 7) % 40) * 60 + index % 60;
    bool ok = true;
    // steps is 12 for the 13 devices, so step 0 falls at the start and step 12 at start + running.
    const auto steps = static_cast<std::int64_t>(kCourse.size() - 1);
    for (std::int64_t step = 0; step <= steps; ++step) {
        const std::int64_t device = kCourse[static_cast<std::size_t>(step)];
        if (skips(race, device)) {
            continue;
        }
        // With a zero time the devices still come after the start, the finish with it.
        const std::int64_t at = race == Race::ZeroTime
                                    ? start + (device == kFinishDevice ? 0 : step)
                                    : start + running * step / steps;
        // The write comes before `&& ok`, so one failed check-in does not stop the later ones from
        // being written.
        ok = add_checkin(db, card, device, at, with_device_time) && ok;
    }
    return ok;
}

User sample_user(int index) {
    // Indices 5, 28, 51 and so on get both the long first name and the long family name.
    const bool long_name = index % 23 == 5;
    // The card id is A1B2 followed by index + 1, padded to four digits; for example, index 0 gives
    // A1B20001. Past 9999 participants the ids grow longer.
    User user(QStringLiteral("A1B2%1").arg(index + 1, 4, 10, QLatin1Char('0')),
              QString::fromUtf8(long_name ? kLongName : kNames[index % count_of(kNames)]));
    user.family =
        QString::fromUtf8(long_name ? kLongFamily : kFamilies[(index / 3) % count_of(kFamilies)]);
    user.gender = index % 2 == 0 ? QStringLiteral("Мъж") : QStringLiteral("Жена");
    // Age groups cycle through 1 to 12.
    user.age_group = index % 12 + 1;
    const char* settlement = index % 17 == 9   ? kLongSettlements[0]
                             : index % 13 == 4 ? kLongSettlements[1]
                                               : kSettlements[index % count_of(kSettlements)];
    user.settlement = QString::fromUtf8(settlement);
    if (index != 3) { // one participant without a start number
        user.start_number = 100 + index;
    }
    return user;
}

// The sample's thousands of writes, each committed on its own, without waiting for the disk
// and with the rollback journal in memory: a sample is no record worth a crash's care. The
// connection's settings are put back afterwards.
class UnsyncedWrites {
public:
    // Each setting is read first. Only when the read returns a row is the setting changed, and the
    // old value is kept so the destructor can put it back.
    explicit UnsyncedWrites(DatabaseManager& db) : db_(db) {
        for (Setting& setting : settings_) {
            const QueryResult kept =
                db_.execute_safe_query(QStringLiteral("PRAGMA %1").arg(setting.name), {}, true);
            if (kept.ok && kept.row) {
                setting.kept = (*kept.row)[0].to_text();
                db_.execute_safe_query(
                    QStringLiteral("PRAGMA %1 = %2").arg(setting.name, setting.sample));
            }
        }
    }
    ~UnsyncedWrites() {
        for (const Setting& setting : settings_) {
            // An empty kept value marks a setting that was never changed; such a setting is left
            // alone.
            if (!setting.kept.isEmpty()) {
                db_.execute_safe_query(
                    QStringLiteral("PRAGMA %1 = %2").arg(setting.name, setting.kept));
            }
        }
    }
    UnsyncedWrites(const UnsyncedWrites&) = delete;
    UnsyncedWrites& operator=(const UnsyncedWrites&) = delete;

private:
    struct Setting {
        QString name;
        QString sample;
        QString kept;
    };
    DatabaseManager& db_;
    Setting settings_[2] = {{QStringLiteral("synchronous"), QStringLiteral("OFF"), {}},
                            {QStringLiteral("journal_mode"), QStringLiteral("MEMORY"), {}}};
};

} // namespace

bool fill_sample_event(DatabaseManager& db, int participants) {
    // Declared first, so it is destroyed last: the settings come back only after every write
    // below.
    const UnsyncedWrites unsynced(db);
    bool ok = true;
    QSet<QString> settlements;
    // Rounds up and caps at the number of group names. For example, 65 participants make 3 groups,
    // and 700 participants make 20 rather than 24.
    const int group_count =
        std::min((participants + kGroupSize - 1) / kGroupSize, count_of(kGroupNames));
    std::vector<StartGroupEntries> groups(static_cast<std::size_t>(group_count));
    for (int index = 0; index < participants; ++index) {
        const User user = sample_user(index);
        ok = db.add_user(user).ok && ok;
        settlements.insert(user.settlement);
        // Clamping sends everyone past the last group's range into that group; with 700
        // participants, the last group takes indices 570 to 699, which is 130 people.
        const int group = std::min(index / kGroupSize, group_count - 1);
        // The start-group entry is built from the row read back, so a participant joins a group
        // only when the card can be found in the database.
        if (const std::optional<DbRow> stored = db.get_user_by_card(user.card_uid)) {
            groups[static_cast<std::size_t>(group)].push_back(
                StartGroupParticipant::from_user(*stored));
        }
        // Starts count from 09:00:00: each group starts 5 minutes after the previous one, and each
        // member 20 seconds after the previous member. For example, index 31 (group 1, place 1)
        // starts at 32400 + 300 + 20 = 32720 seconds.
        const std::int64_t start = 9 * 3600 + group * 300 + (index % kGroupSize) * 20;
        ok = add_race(db, user.card_uid, index, start) && ok;
    }
    // Settlements already stored are taken out of the set so that no settlement is added twice.
    for (const DbRow& stored : db.get_all_settlements()) {
        settlements.remove(stored.value(QStringLiteral("settlement_name")).to_text());
    }
    for (const QString& settlement : settlements) {
        ok = db.add_settlement(settlement).ok && ok;
    }
    for (int group = 0; group < group_count; ++group) {
        // Group start times step by 5 minutes from 09:00, in line with the start seconds above;
        // for example, group 13 is 65 minutes after 09:00, which gives 10:05:00.
        const int minutes = group * 5;
        const QString start_time = QStringLiteral("%1:%2:00")
                                       .arg(9 + minutes / 60, 2, 10, QLatin1Char('0'))
                                       .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        // Groups are added only after all users, each with its collected participants as JSON; a
        // group stays empty when none of its users could be read back.
        ok = db.add_start_group(QString::fromLatin1(kGroupNames[group]), start_time,
                                QStringLiteral("09:00"),
                                participants_to_json(groups[static_cast<std::size_t>(group)]))
                 .ok &&
             ok;
    }
    return ok;
}

} // namespace tarvik::test
