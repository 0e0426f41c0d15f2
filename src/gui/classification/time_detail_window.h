#pragma once

#include "classification/classification_data.h"
#include "classification/time_details.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;

namespace tarvik {

class ClassificationTab;
class DetailTableModel;
class TableView;

// The time-detail window of one participant: the result, every check-in of the card device by
// device, a summary and the TXT and PDF exports. It keeps its own copies of what it shows, so its
// exports describe the participant as it was when the window opened.
class TimeDetailWindow : public QWidget {
    Q_OBJECT
public:
    TimeDetailWindow(QWidget* parent, ClassificationTab& tab, ClassificationResult participant);

    // Fills the participant frame, the table and the summary.
    void show_details(const QString& route_name, TimeDetailData data);
    // Notes why filling the window failed: it stays as far as it was built, and its exports
    // show this error instead of writing a report of what it lacks.
    void filling_failed(const QString& error);

    const ClassificationResult& participant() const { return participant_; }
    const TimeDetailData& details() const { return data_; }

    QLabel* participant_label = nullptr;
    QLabel* summary_label = nullptr;
    TableView* checkins_table = nullptr;
    DetailTableModel* checkins_model = nullptr;

private:
    // True, after showing the filling's error under `message`, when the window could not be
    // filled: a report of what it lacks would pass for the participant's.
    bool refused_export(const QString& message);

    QPointer<ClassificationTab> tab_;
    ClassificationResult participant_;
    TimeDetailData data_;
    std::optional<QString> filling_error_;
};

} // namespace tarvik
