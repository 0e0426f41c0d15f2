/*
 * Classifies every participant of a run from data already read out of the store and lays the
 * results out as table lines. classify walks the participants in store order: each gets its route
 * from RouteTable, its internal devices (cached per route), its control time and age text from
 * ControlTimeTable, and its check-ins reduced to one time per device, after which decide_status
 * picks one status. Team statistics gather as each result is made; afterwards the results are
 * ranked into table lines, the settlements into team lines, and the statuses counted into the
 * summary. A control time that is no whole number, needed by any participant, throws and ends the
 * run without an outcome.
 */
#include "classification/classification_engine.h"

#include "classification/classification_time.h"
#include "config.h"
#include "utils/time_utils.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace tarvik {
namespace {

QString duration_text(qint64 seconds) {
    return TimeUtils::seconds_to_time_format(static_cast<double>(seconds));
}

QString time_of_day_text(qint64 seconds) {
    return TimeUtils::seconds_to_time_format_relative(static_cast<double>(seconds));
}

// Orders by Unicode code points, whereas QString's operator< compares UTF-16 code units, which
// differs for characters outside the Basic Multilingual Plane; it is the last, locale-independent
// tie-break between settlement sections.
bool code_point_less(const QString& left, const QString& right) {
    return left.toUcs4() < right.toUcs4();
}

// The placeholder for a missing time; LineWriter compares rel_final_time with this same text to
// leave the relative column blank.
const QString& no_time_text() {
    static const QString text = QStringLiteral("--");
    return text;
}

// The control time (seconds) and age text of each (age group, gender); the first row of a pair
// counts, as a lookup of that pair would find it.
class ControlTimeTable {
public:
    // try_emplace keeps the first row of each (age group, gender) pair and ignores later
    // duplicates. The map holds pointers into `rows`, so that vector must outlive the table and
    // not be resized.
    explicit ControlTimeTable(const std::vector<ClassificationControlTime>& rows) {
        for (const ClassificationControlTime& row : rows) {
            rows_.try_emplace(std::pair{row.age_group, row.gender}, &row);
        }
    }

    qint64 seconds_for(int age_group, const QString& gender) const {
        const ClassificationControlTime* row = find(age_group, gender);
        if (row == nullptr) {
            // A pair with no row at all gets the default control time.
            return ClassificationEngine::DEFAULT_CONTROL_TIME_SECONDS;
        }
        // A row that exists without whole-number minutes throws; the exception leaves classify, so
        // one such row stops the whole run, but only when some participant of that pair is
        // classified.
        if (!row->control_time_minutes) {
            throw std::invalid_argument(
                QStringLiteral("контролното време за възрастова група %1 (%2) не е цяло число")
                    .arg(age_group)
                    .arg(gender)
                    .toStdString());
        }
        // Widening to qint64 before multiplying keeps a large minute count from overflowing int.
        return qint64{*row->control_time_minutes} * 60;
    }

    QString age_text_for(int age_group, const QString& gender) const {
        const ClassificationControlTime* row = find(age_group, gender);
        // Without a row the age group's number stands in for its description, e.g. group 3 shows
        // as "3".
        return row == nullptr ? QString::number(age_group) : row->description;
    }

private:
    const ClassificationControlTime* find(int age_group, const QString& gender) const {
        const auto found = rows_.find(std::pair{age_group, gender});
        return found == rows_.end() ? nullptr : found->second;
    }

    std::map<std::pair<int, QString>, const ClassificationControlTime*> rows_;
};

// At most one corrected time per device; a card holds a dozen or so, so a flat list is fastest.
class DeviceTimes {
public:
    // A second set for the same device overwrites the first, which is how reduce_checkins lets the
    // later row of a device win.
    void set(int device_id, qint64 seconds) {
        for (auto& entry : entries_) {
            if (entry.first == device_id) {
                entry.second = seconds;
                return;
            }
        }
        entries_.emplace_back(device_id, seconds);
    }

    std::optional<qint64> get(int device_id) const {
        for (const auto& entry : entries_) {
            if (entry.first == device_id) {
                return entry.second;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<std::pair<int, qint64>> entries_;
};

struct ReducedCheckins {
    DeviceTimes device_times;
    std::optional<QString> start_clock;
    std::optional<QString> finish_clock;
};

// Rows come in stored time order, so the later row of a device replaces the earlier one; a clock
// text is replaced only by a row that carries a device time.
ReducedCheckins reduce_checkins(const std::vector<ClassificationCheckin>& checkins,
                                const Clock& clock) {
    ReducedCheckins reduced;
    for (const ClassificationCheckin& checkin : checkins) {
        const qint64 seconds = ClassificationTime::correct_overflow(checkin.time_in_seconds);
        const qint64 device_time = ClassificationTime::correct_overflow(checkin.unix_time);
        // Only start and final rows with a positive device time give a clock text; a later row of
        // the same device with no positive device time still updates the seconds but keeps the
        // earlier clock text, so the two can come from different rows.
        const bool has_clock =
            device_time > 0 && (checkin.device_id == ClassificationEngine::START_DEVICE ||
                                checkin.device_id == ClassificationEngine::FINAL_DEVICE);
        if (has_clock) {
            const QString text = ClassificationTime::unix_to_datetime(device_time, clock)
                                     .toString(QStringLiteral("HH:mm:ss"));
            (checkin.device_id == ClassificationEngine::START_DEVICE ? reduced.start_clock
                                                                     : reduced.finish_clock) = text;
        }
        // Every row goes into the table whatever its device; devices off the route are simply
        // never looked up.
        reduced.device_times.set(checkin.device_id, seconds);
    }
    return reduced;
}

struct Verdict {
    qint64 running_time = 0;
    QString status;
};

QString missing_devices_status(const std::vector<int>& internal) {
    QStringList labels;
    for (const int device : internal) {
        labels.append(ClassificationEngine::device_label(device));
    }
    return QStringLiteral("Некласиран (липсва поне едно от %1)")
        .arg(labels.join(QStringLiteral(", ")));
}

// The checks run in a fixed order and the first that applies decides: no start, no finish, zero or
// negative time, no internal device visited, then the control time. A missing start or finish
// leaves running time 0, which places such participants before others with the same device count
// in the ranking.
Verdict decide_status(const std::optional<qint64>& start, const std::optional<qint64>& finish,
                      int visited_count, const std::vector<int>& internal, qint64 control_seconds) {
    if (!start) {
        return Verdict{0, ClassificationEngine::STATUS_NO_START};
    }
    if (!finish) {
        return Verdict{0, ClassificationEngine::STATUS_NO_FINISH};
    }
    qint64 running = *finish - *start;
    // A finish earlier than the start is read as a finish after midnight and moved one day on,
    // e.g. start 85800 s and finish 600 s give −85200 before DAY_SECONDS is added.
    if (running < 0) {
        running += ClassificationTime::DAY_SECONDS;
    }
    if (running == 0) {
        return Verdict{running, QStringLiteral("Невалидно време (0)")};
    }
    // Only a difference more negative than one whole day is still negative after the single day is
    // added.
    if (running < 0) {
        return Verdict{running, QStringLiteral("Невалидно време (%1 сек.)").arg(running)};
    }
    // With no internal device visited the status lists all the route's internal devices; a route
    // with no internal devices therefore always ends here once start and finish are valid.
    if (visited_count == 0) {
        return Verdict{running, missing_devices_status(internal)};
    }
    // A running time equal to the control time still counts as classified; control 3600 s and
    // running 3700 s give the out-of-time status with 100 s formatted by duration_text.
    if (running <= control_seconds) {
        return Verdict{running, ClassificationEngine::STATUS_CLASSIFIED};
    }
    return Verdict{running, QStringLiteral("Извън контролно време (+%1)")
                                .arg(duration_text(running - control_seconds))};
}

// Takes the list by value because it sorts it, so labels come in device-id order, not visit order:
// visited {7, 3} of 5 internal devices gives "2/5 (3,7)", none visited gives "0/5".
QString devices_display(std::vector<int> visited, std::size_t internal_count) {
    if (visited.empty()) {
        return QStringLiteral("0/%1").arg(internal_count);
    }
    const std::size_t visited_count = visited.size();
    std::sort(visited.begin(), visited.end());
    QStringList labels;
    for (const int device : visited) {
        labels.append(ClassificationEngine::device_label(device));
    }
    return QStringLiteral("%1/%2 (%3)")
        .arg(visited_count)
        .arg(internal_count)
        .arg(labels.join(QChar(',')));
}

ClassificationResult classify_participant(const ClassificationParticipant& participant,
                                          const std::vector<ClassificationCheckin>& checkins,
                                          const std::vector<int>& internal, qint64 control_seconds,
                                          const QString& age_text, const Clock& clock) {
    const ReducedCheckins reduced = reduce_checkins(checkins, clock);
    const std::optional<qint64> start =
        reduced.device_times.get(ClassificationEngine::START_DEVICE);
    const std::optional<qint64> finish =
        reduced.device_times.get(ClassificationEngine::FINAL_DEVICE);

    std::vector<int> visited;
    // Only the route's internal devices count as visited, in the route's order; check-ins at
    // devices off the route add nothing.
    for (const int device : internal) {
        if (reduced.device_times.get(device)) {
            visited.push_back(device);
        }
    }
    const Verdict verdict =
        decide_status(start, finish, static_cast<int>(visited.size()), internal, control_seconds);

    ClassificationResult result;
    result.card_uid = participant.card_uid;
    // The space is always added, so an empty family leaves a trailing space.
    result.name = participant.name + QChar(' ') + participant.family;
    result.settlement = participant.settlement;
    result.start_number = participant.start_number;
    result.devices_count = static_cast<int>(visited.size());
    result.devices_display = devices_display(std::move(visited), internal.size());
    result.total_time_seconds = verdict.running_time;
    result.total_time_formatted = duration_text(verdict.running_time);
    result.rel_start_time = start ? QStringLiteral("00:00:00") : no_time_text();
    // The same one-day wrap as in decide_status, so the relative finish shows whenever both start
    // and finish exist, whatever the status.
    if (start && finish) {
        qint64 relative = *finish - *start;
        if (relative < 0) {
            relative += ClassificationTime::DAY_SECONDS;
        }
        result.rel_final_time = time_of_day_text(relative);
    } else {
        result.rel_final_time = no_time_text();
    }
    // Needs both clock texts; a start or final row without a positive device time leaves "--" even
    // when the running time is known.
    result.start_final_real =
        reduced.start_clock && reduced.finish_clock
            ? *reduced.start_clock + QStringLiteral(" - ") + *reduced.finish_clock
            : no_time_text();
    // The first character of the gender follows the age text; an empty gender leaves the age text
    // alone.
    result.age_gender = age_text + participant.gender.left(1);
    result.status = verdict.status;
    result.age_group = participant.age_group;
    result.gender = participant.gender;
    return result;
}

// The statistics entries in the order the settlements first appear.
class TeamStatisticsBuilder {
public:
    // index_ gives each settlement the position of its entry, keeping entries in first-appearance
    // order. Devices count for every participant; the classified count and time only for
    // classified ones.
    void add(const ClassificationResult& result) {
        auto [found, inserted] = index_.try_emplace(result.settlement, entries_.size());
        if (inserted) {
            entries_.push_back(TeamStatistics{result.settlement, 0, 0, 0});
        }
        TeamStatistics& entry = entries_[found->second];
        entry.total_devices_checked += result.devices_count;
        if (result.status == ClassificationEngine::STATUS_CLASSIFIED) {
            entry.classified_participants += 1;
            entry.classified_time_seconds += result.total_time_seconds;
        }
    }

    std::vector<TeamStatistics> take() { return std::move(entries_); }

private:
    std::vector<TeamStatistics> entries_;
    std::unordered_map<QString, std::size_t> index_;
};

bool is_classified(const ClassificationResult& result) {
    return result.status == ClassificationEngine::STATUS_CLASSIFIED;
}

// Indices of the classified (or of the others) in store order, sorted stably by visited count
// descending, then running time ascending.
std::vector<std::size_t> ranked_indices(const std::vector<ClassificationResult>& results,
                                        bool classified) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (is_classified(results[i]) == classified) {
            indices.push_back(i);
        }
    }
    // stable_sort keeps store order among equal device counts and times, so ties fall to the order
    // the participants were read.
    std::stable_sort(indices.begin(), indices.end(), [&results](std::size_t a, std::size_t b) {
        const ClassificationResult& left = results[a];
        const ClassificationResult& right = results[b];
        if (left.devices_count != right.devices_count) {
            return left.devices_count > right.devices_count;
        }
        return left.total_time_seconds < right.total_time_seconds;
    });
    return indices;
}

struct SettlementSection {
    QString settlement;
    std::vector<std::size_t> classified;
    std::vector<std::size_t> others;
    qint64 best_time = ClassificationEngine::NO_CLASSIFIED_BEST_TIME;
};

std::vector<SettlementSection> settlement_sections(const std::vector<ClassificationResult>& results,
                                                   const std::vector<std::size_t>& classified,
                                                   const std::vector<std::size_t>& others) {
    std::vector<SettlementSection> sections;
    std::unordered_map<QString, std::size_t> index;
    // The returned reference points into `sections`; each caller uses it before the next call,
    // whose push_back may move the vector's elements.
    const auto section_of = [&](std::size_t result_index) -> SettlementSection& {
        const QString& settlement = results[result_index].settlement;
        auto [found, inserted] = index.try_emplace(settlement, sections.size());
        if (inserted) {
            sections.push_back(SettlementSection{
                settlement, {}, {}, ClassificationEngine::NO_CLASSIFIED_BEST_TIME});
        }
        return sections[found->second];
    };
    for (const std::size_t i : classified) {
        SettlementSection& section = section_of(i);
        const qint64 time = results[i].total_time_seconds;
        // The first classified member sets best_time outright, replacing the sentinel; later ones
        // keep the minimum.
        section.best_time = section.classified.empty() ? time : std::min(section.best_time, time);
        section.classified.push_back(i);
    }
    for (const std::size_t i : others) {
        section_of(i).others.push_back(i);
    }
    // Sections rank by classified count descending, then best time ascending, then name. Sections
    // with no classified member all keep the sentinel and fall to name order. Settlement names are
    // unique keys here, so std::sort gives a fixed order without being stable.
    std::sort(sections.begin(), sections.end(),
              [](const SettlementSection& left, const SettlementSection& right) {
                  if (left.classified.size() != right.classified.size()) {
                      return left.classified.size() > right.classified.size();
                  }
                  if (left.best_time != right.best_time) {
                      return left.best_time < right.best_time;
                  }
                  return code_point_less(left.settlement, right.settlement);
              });
    return sections;
}

// Builds the results-table lines and numbers the places across the whole table.
class LineWriter {
public:
    // Keeps a reference to results, which must outlive the writer, as it does inside result_lines.
    explicit LineWriter(const std::vector<ClassificationResult>& results) : results_(results) {
        lines_.reserve(results.size());
    }

    void add_participant(std::size_t index) {
        const ClassificationResult& result = results_[index];
        ResultLine line;
        line.kind = ResultLineKind::Participant;
        line.result_index = index;
        line.card_uid = result.card_uid;
        line.settlement = result.settlement;
        // Only classified participants take a place and next_place_ never resets, so in the
        // by-settlement mode places run on across sections, e.g. 1–4 in the first section and 5
        // onward in the next.
        if (is_classified(result)) {
            line.place = next_place_++;
            line.cells[PlaceColumn] = QString::number(*line.place);
        }
        line.cells[StartNumberColumn] =
            result.start_number ? QString::number(*result.start_number) : QString();
        line.cells[NameColumn] = result.name;
        line.cells[SettlementColumn] = result.settlement;
        line.cells[DevicesColumn] = result.devices_display;
        // A negative running time, which only an invalid-time status carries, gets a minus sign
        // put before its formatted text.
        line.cells[TimeColumn] = result.total_time_seconds < 0
                                     ? QChar('-') + result.total_time_formatted
                                     : result.total_time_formatted;
        line.cells[AgeGenderColumn] = result.age_gender;
        line.cells[StatusColumn] = result.status;
        // The relative column stays empty exactly when no relative finish was computed, that is
        // when start or finish is missing.
        line.cells[RelativeColumn] =
            result.rel_final_time == no_time_text()
                ? QString()
                : result.rel_start_time + QStringLiteral(" - ") + result.rel_final_time;
        line.cells[RealColumn] = result.start_final_real;
        lines_.push_back(std::move(line));
    }

    void add_section_header(const QString& settlement) {
        // Fifteen U+2550 box-drawing characters on each side frame the settlement name in the name
        // column.
        const QString rule(15, QChar(0x2550));
        ResultLine line;
        line.kind = ResultLineKind::SectionHeader;
        line.settlement = settlement;
        line.cells[NameColumn] = rule + QChar(' ') + settlement + QChar(' ') + rule;
        lines_.push_back(std::move(line));
    }

    void add_team_stats(const TeamStatistics& entry) {
        ResultLine line;
        line.kind = ResultLineKind::TeamStats;
        line.settlement = entry.settlement;
        line.cells[SettlementColumn] =
            QStringLiteral("Класирани: %1 | Общо устройства: %2 | Общо време: %3")
                .arg(entry.classified_participants)
                .arg(entry.total_devices_checked)
                .arg(duration_text(entry.classified_time_seconds));
        lines_.push_back(std::move(line));
    }

    std::vector<ResultLine> take() { return std::move(lines_); }

private:
    const std::vector<ClassificationResult>& results_;
    std::vector<ResultLine> lines_;
    int next_place_ = 1;
};

std::vector<ResultLine> result_lines(const ClassificationRequest& request,
                                     const std::vector<ClassificationResult>& results,
                                     const std::vector<TeamStatistics>& statistics) {
    const std::vector<std::size_t> classified = ranked_indices(results, true);
    const std::vector<std::size_t> others = ranked_indices(results, false);
    LineWriter writer(results);
    // Any mode text other than MODE_BY_SETTLEMENT gives one flat table: all classified first, then
    // the rest.
    if (request.mode != ClassificationEngine::MODE_BY_SETTLEMENT) {
        for (const std::size_t i : classified) {
            writer.add_participant(i);
        }
        for (const std::size_t i : others) {
            writer.add_participant(i);
        }
        return writer.take();
    }
    QHash<QString, const TeamStatistics*> statistics_of;
    for (const TeamStatistics& entry : statistics) {
        statistics_of.insert(entry.settlement, &entry);
    }
    for (const SettlementSection& section : settlement_sections(results, classified, others)) {
        writer.add_section_header(section.settlement);
        // The lookup cannot miss: the builder made an entry for the settlement of every result,
        // and each section comes from a result's settlement.
        writer.add_team_stats(*statistics_of.value(section.settlement));
        for (const std::size_t i : section.classified) {
            writer.add_participant(i);
        }
        for (const std::size_t i : section.others) {
            writer.add_participant(i);
        }
    }
    return writer.take();
}

// Each status decide_status can produce falls into exactly one counter, so classified,
// out_of_time, not_classified, not_finished and invalid add up to total.
ClassificationSummary summarise(const std::vector<ClassificationResult>& results) {
    ClassificationSummary summary;
    for (const ClassificationResult& result : results) {
        summary.total += 1;
        summary.classified += is_classified(result) ? 1 : 0;
        summary.out_of_time +=
            result.status.contains(QStringLiteral("Извън контролно време")) ? 1 : 0;
        summary.not_classified += result.status.contains(QStringLiteral("Некласиран")) ? 1 : 0;
        summary.not_finished += result.status == ClassificationEngine::STATUS_NO_START ||
                                        result.status == ClassificationEngine::STATUS_NO_FINISH
                                    ? 1
                                    : 0;
        summary.invalid += result.status.contains(QStringLiteral("Невалидно време")) ? 1 : 0;
    }
    return summary;
}

} // namespace

// These texts are compared with the drop-down values and stored statuses; ALL and MODE_OVERALL
// match the defaults of ClassificationRequest.
const QString ClassificationEngine::ALL = QStringLiteral("Всички");
const QString ClassificationEngine::MODE_OVERALL = QStringLiteral("Общо класиране");
const QString ClassificationEngine::MODE_BY_SETTLEMENT = QStringLiteral("Класиране по селища");
const QString ClassificationEngine::STATUS_CLASSIFIED = QStringLiteral("Класиран");
const QString ClassificationEngine::STATUS_NO_START = QStringLiteral("Няма стартово чекване");
const QString ClassificationEngine::STATUS_NO_FINISH = QStringLiteral("Няма финално чекване");

// A drop-down left at ALL leaves its filter empty; a chosen age group becomes its number through
// Config::age_group_number, while gender and settlement pass as they are.
ClassificationFilters ClassificationEngine::filters_for(const ClassificationRequest& request) {
    ClassificationFilters filters;
    if (request.age_group != ALL) {
        filters.age_group = Config::age_group_number(request.age_group);
    }
    if (request.gender != ALL) {
        filters.gender = request.gender;
    }
    if (request.settlement != ALL) {
        filters.settlement = request.settlement;
    }
    return filters;
}

QString ClassificationEngine::route_display_name(const ClassificationRequest& request,
                                                 const RouteTable& routes) {
    // With all genders chosen the men's route is shown; the age group text goes to
    // Config::age_group_number whether or not it is ALL.
    const QString gender = request.gender == ALL ? QStringLiteral("Мъж") : request.gender;
    const int age_group = Config::age_group_number(request.age_group);
    return routes.route_name_for(request.route_option, age_group, gender);
}

ClassificationOutcome ClassificationEngine::classify(const ClassificationRequest& request,
                                                     const ClassificationInputs& inputs,
                                                     const Clock& clock) {
    const RouteTable routes(inputs.routes);
    const ControlTimeTable control_times(inputs.control_times);
    // A participant with no check-ins reads this shared empty list and ends with STATUS_NO_START.
    static const std::vector<ClassificationCheckin> no_checkins;
    // Caches internal devices per route by the RouteChoice's address, relying on route_for
    // returning references into `routes` that stay put while it lives.
    std::unordered_map<const RouteChoice*, std::vector<int>> internal_of_route;

    ClassificationOutcome outcome;
    outcome.request = request;
    outcome.route_name = route_display_name(request, routes);
    outcome.results.reserve(inputs.participants.size());
    TeamStatisticsBuilder statistics;
    for (const ClassificationParticipant& participant : inputs.participants) {
        const auto found = inputs.checkins_by_card.find(participant.card_uid);
        const std::vector<ClassificationCheckin>& checkins =
            found == inputs.checkins_by_card.end() ? no_checkins : found->second;
        const RouteChoice& route =
            routes.route_for(request.route_option, participant.age_group, participant.gender);
        auto internal = internal_of_route.find(&route);
        if (internal == internal_of_route.end()) {
            internal = internal_of_route.emplace(&route, internal_devices(route.devices)).first;
        }
        // The control time is looked up as an argument, before the participant is classified, so a
        // bad minutes row throws even for a participant with no check-ins.
        outcome.results.push_back(classify_participant(
            participant, checkins, internal->second,
            control_times.seconds_for(participant.age_group, participant.gender),
            control_times.age_text_for(participant.age_group, participant.gender), clock));
        statistics.add(outcome.results.back());
    }
    // Team statistics are taken before the lines, because the by-settlement layout looks up each
    // section's entry in them.
    outcome.team_statistics = statistics.take();
    outcome.lines = result_lines(request, outcome.results, outcome.team_statistics);
    outcome.team_lines = team_lines_for(outcome.team_statistics);
    outcome.summary = summarise(outcome.results);
    return outcome;
}

// Keeps the route's order and any duplicates; only the start and final devices are dropped.
std::vector<int> ClassificationEngine::internal_devices(const std::vector<int>& route_devices) {
    std::vector<int> internal;
    for (const int device : route_devices) {
        if (device != START_DEVICE && device != FINAL_DEVICE) {
            internal.push_back(device);
        }
    }
    return internal;
}

QString ClassificationEngine::device_label(int device_id) {
    // INTERMEDIATE_DEVICE shows as a fixed label; every other device shows its number.
    return device_id == INTERMEDIATE_DEVICE ? QStringLiteral("МФ14") : QString::number(device_id);
}

std::vector<TeamLine>
ClassificationEngine::team_lines_for(const std::vector<TeamStatistics>& statistics) {
    std::vector<const TeamStatistics*> ordered;
    for (const TeamStatistics& entry : statistics) {
        // Settlements without a classified participant get no line, which also keeps the average's
        // divisor above zero.
        if (entry.classified_participants > 0) {
            ordered.push_back(&entry);
        }
    }
    // Ties in classified count and total time keep first-appearance order; each place is then the
    // position plus one.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TeamStatistics* left, const TeamStatistics* right) {
                         if (left->classified_participants != right->classified_participants) {
                             return left->classified_participants > right->classified_participants;
                         }
                         return left->classified_time_seconds < right->classified_time_seconds;
                     });
    std::vector<TeamLine> lines;
    for (const TeamStatistics* entry : ordered) {
        TeamLine line;
        line.place = static_cast<int>(lines.size()) + 1;
        line.settlement = entry->settlement;
        line.cells[TeamPlaceColumn] = QString::number(line.place);
        line.cells[TeamNameColumn] = entry->settlement;
        line.cells[TeamClassifiedColumn] = QString::number(entry->classified_participants);
        line.cells[TeamDevicesColumn] = QString::number(entry->total_devices_checked);
        line.cells[TeamTotalTimeColumn] = duration_text(entry->classified_time_seconds);
        // Integer division truncates the average: 10000 s over 3 classified gives 3333 s.
        line.cells[TeamAverageTimeColumn] =
            duration_text(entry->classified_time_seconds / entry->classified_participants);
        lines.push_back(std::move(line));
    }
    return lines;
}

QString ClassificationOutcome::summary_text() const {
    // The empty second entry makes a blank line after the heading.
    return QStringList{QStringLiteral("Резултати от класирането:"),
                       QString(),
                       QStringLiteral("Тип: %1").arg(request.mode),
                       QStringLiteral("Маршрут: %1").arg(route_name),
                       QStringLiteral("Общо участници: %1").arg(summary.total),
                       QStringLiteral("Класирани: %1").arg(summary.classified),
                       QStringLiteral("Извън контролно време: %1").arg(summary.out_of_time),
                       QStringLiteral("Некласирани: %1").arg(summary.not_classified),
                       QStringLiteral("Незавършили маршрута: %1").arg(summary.not_finished),
                       QStringLiteral("Невалидни времена: %1").arg(summary.invalid)}
        .join(QChar('\n'));
}

} // namespace tarvik
