#pragma once

#include "classification/classification_data.h"
#include "classification/time_details.h"

#include <QPointer>
#include <QWidget>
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

    const ClassificationResult& participant() const { return participant_; }
    const TimeDetailData& details() const { return data_; }

    QLabel* participant_label = nullptr;
    QLabel* summary_label = nullptr;
    TableView* checkins_table = nullptr;
    DetailTableModel* checkins_model = nullptr;

private:
    QPointer<ClassificationTab> tab_;
    ClassificationResult participant_;
    TimeDetailData data_;
};

} // namespace tarvik
