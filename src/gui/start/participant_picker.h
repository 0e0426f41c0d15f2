#pragma once

#include "database/db_row.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace tarvik {

class TableView;
class PickerModel;

// One participant a picker lists, as it was read when the picker opened, with the group that
// then held its card.
struct PickerChoice {
    DbRow user;
    std::optional<std::int64_t> holder_id;
    QString holder_name;
};

// A secondary window listing participants to add to a start group: several rows selectable, a
// button that hands the selected choices on, and a close button. It keeps what it listed when
// it opened.
class ParticipantPicker : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString prompt;
        QString holder_header;
        QString add_button;
    };

    ParticipantPicker(QWidget* owner, const Texts& texts, std::vector<PickerChoice> choices);

    // The selected choices, top to bottom.
    std::vector<PickerChoice> selected_choices() const;
    void on_add(std::function<void()> action);

    TableView* table = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* close_button = nullptr;

private:
    PickerModel* model_ = nullptr;
};

} // namespace tarvik
