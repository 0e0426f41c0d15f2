/*
 * Builds a top-level window that lists candidate participants, with several selectable at once,
 * plus an add button and a close button. The caller supplies the title, prompt, seventh-column
 * header, add-button text and the rows. It attaches its own add action through on_add, and that
 * action can read the chosen rows through selected_choices. The window deletes itself when closed.
 */
#include "gui/start/participant_picker.h"

#include "gui/common/guarded.h"
#include "gui/common/table_model.h"
#include "gui/common/table_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

// The picker's table: the participant's id, names, age-group number (not its label),
// settlement, start number (empty when none) and the group holding the card, or "—".
class PickerModel : public RowTableModel<PickerChoice> {
public:
    // The seventh column's header comes from the caller's texts; the other six are fixed.
    explicit PickerModel(const QString& holder_header, QObject* parent)
        : RowTableModel<PickerChoice>({ColumnSpec::whole(QStringLiteral("ID"), 100),
                                       ColumnSpec::text(QStringLiteral("Име"), 100),
                                       ColumnSpec::text(QStringLiteral("Фамилия"), 100),
                                       ColumnSpec::whole(QStringLiteral("Възрастова група"), 100),
                                       ColumnSpec::text(QStringLiteral("Селище"), 100),
                                       ColumnSpec::whole(QStringLiteral("Стартов номер"), 100),
                                       ColumnSpec::text(holder_header, 100)},
                                      parent) {}

protected:
    // Columns 0 to 5 read the matching field of the participant's row through kKeys. Column 6
    // names the group holding the card, or shows a dash when holder_id is unset.
    QString cell_of(const PickerChoice& choice, int column) const override {
        static const char* const kKeys[] = {"id",        "name",       "family",
                                            "age_group", "settlement", "start_number"};
        if (column == 6) {
            return choice.holder_id ? choice.holder_name : QStringLiteral("—");
        }
        return choice.user.value(QString::fromLatin1(kKeys[column])).to_text();
    }
    QVariant identity_of(const PickerChoice& choice) const override {
        // A row's identity is the participant's id field.
        return choice.user.value(QStringLiteral("id")).to_variant();
    }
};

ParticipantPicker::ParticipantPicker(QWidget* owner, const Texts& texts,
                                     std::vector<PickerChoice> choices)
    : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(texts.title);
    setObjectName(QStringLiteral("participant_picker"));

    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(texts.prompt, this);
    layout->addWidget(prompt);

    table = new TableView(this, texts.prompt, QAbstractItemView::ExtendedSelection);
    table->setObjectName(QStringLiteral("picker_table"));
    model_ = new PickerModel(texts.holder_header, this);
    // The rows are loaded into the model before it is attached to the table.
    model_->set_rows(std::move(choices));
    table->set_table_model(model_);
    table->set_visible_rows(15);
    layout->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    add_button = new QPushButton(texts.add_button, this);
    add_button->setObjectName(QStringLiteral("picker_add_button"));
    add_button->setAccessibleName(texts.add_button);
    close_button = new QPushButton(QStringLiteral("❌ Затвори"), this);
    close_button->setObjectName(QStringLiteral("picker_close_button"));
    close_button->setAccessibleName(close_button->text());
    connect(close_button, &QPushButton::clicked, this, guarded([this] { close(); }));
    buttons->addWidget(add_button);
    buttons->addWidget(close_button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

// Returns copies of the selected rows in the order selected_rows gives them; an empty selection
// gives an empty vector.
std::vector<PickerChoice> ParticipantPicker::selected_choices() const {
    std::vector<PickerChoice> chosen;
    for (const int row : table->selected_rows()) {
        chosen.push_back(model_->row(row));
    }
    return chosen;
}

void ParticipantPicker::on_add(std::function<void()> action) {
    // Every call adds one more connection, so calling it twice runs both actions on each click;
    // the action runs inside guarded.
    connect(add_button, &QPushButton::clicked, this, guarded(std::move(action)));
}

} // namespace tarvik
