/*
 * Reads a run's inputs from the store into the engine's types, runs ClassificationEngine::classify
 * and wraps the outcome in a Report. run turns any std::exception thrown by the reads or the
 * engine into a Failed report. classify reads the filtered participants first and stops at
 * NoParticipants before reading anything else. After that it reads the control times, the routes
 * and only those check-ins whose card belongs to a participant. Only the end of a completed
 * classify replaces classification_results_. read_inputs repeats the same reads without the early
 * stop or the stored results.
 */
#include "classification/classification_run.h"

#include "base/console.h"
#include "base/error_text.h"
#include "classification/classification_engine.h"
#include "classification/classification_time.h"
#include "database/db_manager.h"

#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace tarvik {
namespace {

// Integer values are taken directly. Any other value is parsed by ClassificationTime::read_integer
// from its variant.
qint64 read_integer(const DbValue& value) {
    if (value.is_integer()) {
        return value.to_int();
    }
    return ClassificationTime::read_integer(value.to_variant());
}

// A missing age group reads as 0. The start number stays optional, so a missing one is kept apart
// from any number.
ClassificationParticipant participant_from(const DbRow& row) {
    ClassificationParticipant participant;
    participant.card_uid = row.value("card_uid").to_text();
    participant.name = row.value("name").to_text();
    participant.family = row.value("family").to_text();
    participant.settlement = row.value("settlement").to_text();
    participant.start_number = row.value("start_number").to_optional_int();
    participant.age_group = static_cast<int>(row.value("age_group").to_int(0));
    participant.gender = row.value("gender").to_text();
    return participant;
}

// The run's reads throw the store's error: a failed read stops the run, so it is never taken
// for no participants, no control times, no routes or no check-ins.
std::vector<ClassificationParticipant> read_participants(DatabaseManager& db,
                                                         const ClassificationFilters& filters) {
    std::vector<ClassificationParticipant> participants;
    for (const DbRow& row :
         db.read_users_by_filters(filters.age_group, filters.gender, filters.settlement)
             .value_or_throw()) {
        participants.push_back(participant_from(row));
    }
    return participants;
}

std::vector<ClassificationControlTime> read_control_times(DatabaseManager& db) {
    std::vector<ClassificationControlTime> control_times;
    for (const DbRow& row : db.read_all_control_times().value_or_throw()) {
        ClassificationControlTime entry;
        entry.age_group = static_cast<int>(row.value("age_group").to_int(0));
        entry.gender = row.value("gender").to_text();
        const DbValue minutes = row.value("control_time");
        // Only a present whole number that fits in int sets the minutes. A null or out-of-range
        // value leaves the entry's default in place.
        const std::optional<qint64> whole =
            minutes.is_null() ? std::nullopt : minutes.to_optional_int();
        if (whole && *whole >= std::numeric_limits<int>::min() &&
            *whole <= std::numeric_limits<int>::max()) {
            entry.control_time_minutes = static_cast<int>(*whole);
        }
        entry.description = row.value("description").to_text();
        control_times.push_back(entry);
    }
    return control_times;
}

std::vector<ClassificationRouteRow> routes_of(const DbRows& rows) {
    std::vector<ClassificationRouteRow> routes;
    for (const DbRow& row : rows) {
        // Required devices stay optional text, so a null column is kept apart from an empty list.
        routes.push_back(ClassificationRouteRow{
            static_cast<int>(row.value("route_option").to_int(0)), row.value("gender").to_text(),
            static_cast<int>(row.value("age_group").to_int(0)), row.value("route_name").to_text(),
            row.value("required_devices").to_optional_text()});
    }
    return routes;
}

// Positions of the columns the run reads; every row of one read shares its columns.
struct CheckinColumns {
    // Column positions are looked up once from one row; checkin_from then reads every row by
    // position.
    explicit CheckinColumns(const DbRow& row)
        : id(row.index_of("id")), card_uid(row.index_of("card_uid")),
          device_id(row.index_of("device_id")), time_in_seconds(row.index_of("time_in_seconds")),
          unix_time(row.index_of("unix_time")) {}
    int id;
    int card_uid;
    int device_id;
    int time_in_seconds;
    int unix_time;
};

ClassificationCheckin checkin_from(const DbRow& row, const CheckinColumns& columns) {
    ClassificationCheckin checkin;
    // The device is read as 64-bit first so an out-of-range value is caught before the cast, not
    // wrapped into some other int.
    const qint64 device = read_integer(row[columns.device_id]);
    checkin.time_in_seconds = read_integer(row[columns.time_in_seconds]);
    checkin.unix_time = read_integer(row[columns.unix_time]);
    // A device number beyond int can be no route device, no start and no finish; nor can -1,
    // since routes list only numbers made of digits.
    checkin.device_id =
        device < std::numeric_limits<int>::min() || device > std::numeric_limits<int>::max()
            ? -1
            : static_cast<int>(device);
    return checkin;
}

// Only the check-ins of the run's participants are read further, so a faulty row of someone
// else never stops the run.
std::unordered_map<QString, std::vector<ClassificationCheckin>>
read_checkins(DatabaseManager& db, int route_option,
              const std::vector<ClassificationParticipant>& participants) {
    // The participants' cards, for the membership test on each card change.
    std::unordered_set<QString> cards;
    for (const ClassificationParticipant& participant : participants) {
        cards.insert(participant.card_uid);
    }
    std::unordered_map<QString, std::vector<ClassificationCheckin>> by_card;
    const DbRows rows = db.read_all_checkins_for_route(route_option).value_or_throw();
    // An empty read returns at once; the column positions below need a first row.
    if (rows.empty()) {
        return by_card;
    }
    const CheckinColumns columns(rows.front());
    // The rows of one card come one after the other, so the card is looked up once per run of
    // rows; a card seen again later still gets its rows appended in order.
    std::vector<ClassificationCheckin>* current = nullptr;
    QString current_card;
    // Starting as true forces a lookup for the first card. Without it, a first card whose text
    // equals the default current_card would never be looked up.
    bool current_is_null = true;
    for (const DbRow& row : rows) {
        const DbValue& card_value = row[columns.card_uid];
        // A row without a card is skipped. It also ends the current run, so the next card is
        // looked up again even if it matches the previous one.
        if (card_value.is_null()) {
            current_is_null = true;
            current = nullptr;
            continue;
        }
        const QString card = card_value.to_text();
        if (current_is_null || card != current_card) {
            current_is_null = false;
            current_card = card;
            // The first row of a participant's card creates its entry. A stranger's card gets
            // nullptr, so its rows are skipped until the card changes. The pointer stays valid
            // through later insertions, since unordered_map keeps element addresses across
            // rehashing.
            current = cards.contains(card) ? &by_card[card] : nullptr;
        }
        if (current == nullptr) {
            continue;
        }
        try {
            current->push_back(checkin_from(row, columns));
        } catch (const std::invalid_argument& error) {
            // The error is rethrown as the same type with the check-in's id and card in front, so
            // the message names the faulty row.
            throw std::invalid_argument(QStringLiteral("чекване %1 на карта %2: %3")
                                            .arg(row[columns.id].to_text(), card, error_text(error))
                                            .toStdString());
        }
    }
    return by_card;
}

// Marks the start of each run on the console: a blank line, an 80-character '=' rule and the start
// line.
void print_run_start() {
    Console::print(QString());
    Console::print(QString(80, QChar('=')));
    Console::print(QStringLiteral("DEBUG: Стартиране на класирането"));
}

} // namespace

QString ClassificationRun::Report::title() const {
    switch (kind) {
    case Kind::Completed:
        return QStringLiteral("Статистика");
    case Kind::NoParticipants:
        return QStringLiteral("Информация");
    case Kind::Failed:
        // Failed, and any value outside the enum, fall through to "Грешка" after the switch.
        break;
    }
    return QStringLiteral("Грешка");
}

QString ClassificationRun::Report::message() const {
    switch (kind) {
    case Kind::Completed:
        // A Completed report is built in this file only together with an outcome.
        return outcome->summary_text();
    case Kind::NoParticipants:
        return QStringLiteral("Няма участници, отговарящи на критериите!");
    case Kind::Failed:
        break;
    }
    return QStringLiteral("Грешка при класиране: %1").arg(error);
}

ClassificationRun::ClassificationRun(DatabaseManager& db, const Clock& clock)
    : db_(db), clock_(clock) {}

ClassificationRun::Report ClassificationRun::run(const ClassificationRequest& request) {
    print_run_start();
    // Any std::exception from the reads or the engine becomes a Failed report carrying the error's
    // text. classification_results_ stays as it was, since it is assigned only at the end of
    // classify.
    try {
        return classify(request);
    } catch (const std::exception& error) {
        const QString text = error_text(error);
        Console::print(QStringLiteral("DEBUG: Грешка при класиране: %1").arg(text));
        return Report{Kind::Failed, std::nullopt, text};
    }
}

ClassificationRun::Report ClassificationRun::classify(const ClassificationRequest& request) {
    ClassificationInputs inputs;
    inputs.participants = read_participants(db_, ClassificationEngine::filters_for(request));
    Console::print(QStringLiteral("DEBUG: Намерени участници: %1").arg(inputs.participants.size()));
    // Returns before the control times, routes and check-ins are read, so an empty selection costs
    // one read.
    if (inputs.participants.empty()) {
        return Report{Kind::NoParticipants, std::nullopt, QString()};
    }
    inputs.control_times = read_control_times(db_);
    inputs.routes = routes_of(db_.read_all_route_settings().value_or_throw());
    inputs.checkins_by_card = read_checkins(db_, request.route_option, inputs.participants);
    ClassificationOutcome outcome = ClassificationEngine::classify(request, inputs, clock_);
    // The results are copied before the outcome is moved into the report.
    classification_results_ = outcome.results;
    return Report{Kind::Completed, std::move(outcome), QString()};
}

RouteChoice ClassificationRun::get_route_and_devices_for_participant(int age_group,
                                                                     const QString& gender,
                                                                     int route_option) const {
    // Reads the routes anew on each call, unchecked, so a failed read is not told apart from an
    // empty route table.
    return RouteTable(routes_of(db_.get_all_route_settings()))
        .route_and_devices_for(route_option, age_group, gender);
}

ReadResult<RouteChoice>
ClassificationRun::read_route_and_devices_for_participant(int age_group, const QString& gender,
                                                          int route_option) const {
    const ReadResult<DbRows> routes = db_.read_all_route_settings();
    // The store's error is passed on instead of a route built from an empty table.
    if (!routes) {
        return ReadResult<RouteChoice>::failure(routes.error);
    }
    return ReadResult<RouteChoice>::success(
        RouteTable(routes_of(routes.value)).route_and_devices_for(route_option, age_group, gender));
}

// The same reads as classify, in the same order, but without the early stop for no participants,
// the console output or the stored results.
ClassificationInputs ClassificationRun::read_inputs(DatabaseManager& db,
                                                    const ClassificationRequest& request) {
    ClassificationInputs inputs;
    inputs.participants = read_participants(db, ClassificationEngine::filters_for(request));
    inputs.control_times = read_control_times(db);
    inputs.routes = routes_of(db.read_all_route_settings().value_or_throw());
    inputs.checkins_by_card = read_checkins(db, request.route_option, inputs.participants);
    return inputs;
}

} // namespace tarvik
