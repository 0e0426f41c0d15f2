/*
 * Helpers that the settings pages share to read store rows by field name and to build captioned
 * drop-downs, hint labels, single-selection tables and separators of the same look and size.
 */
#include "gui/settings/settings_fields.h"

#include "gui/common/table_view.h"
#include "gui/settings/store_rows_model.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>

namespace tarvik {

QString text_of(const DbRow& row, const char* name) {
    // Field names are given as Latin-1 C strings and turned into the QString key that DbRow::value
    // looks up.
    return row.value(QString::fromLatin1(name)).to_text();
}

int chars_wide(const QWidget* widget, int count) {
    // With a 7-pixel average character width, 10 characters give 7 * 10 + 12 = 82 pixels.
    return widget->fontMetrics().averageCharWidth() * count + 12;
}

QLabel* hint_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #555555;"));
    QFont font = label->font();
    // The hint is 0.9 times the label's font size: a 10-point font becomes 9 points.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QComboBox* fixed_choice(QWidget* parent, const char* name, const QString& accessible,
                        const QStringList& items, int width_chars) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(accessible);
    combo->addItems(items);
    combo->setEditable(false);
    // 24 pixels more than chars_wide: 10 characters of 7 pixels give 82 + 24 = 106 pixels.
    combo->setMinimumWidth(chars_wide(combo, width_chars) + 24);
    return combo;
}

void choose_text(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    }
}

TableView* make_table(QWidget* parent, const char* name, const QString& accessible,
                      StoreRowsModel* model) {
    // Single selection, so the first selected row that selected_row takes is the only one.
    auto* view = new TableView(parent, accessible, QAbstractItemView::SingleSelection);
    view->setObjectName(QString::fromLatin1(name));
    view->set_table_model(model);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->set_visible_rows(15);
    return view;
}

const DbRow* selected_row(const TableView* view, const StoreRowsModel* model) {
    const std::vector<int> rows = view->selected_rows();
    // A selected index outside the model's rows, such as index 5 when there are 5 rows, gives
    // nullptr, as no selection does.
    if (rows.empty() || rows.front() >= static_cast<int>(model->rows().size())) {
        return nullptr;
    }
    return &model->row(rows.front());
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace tarvik
