#pragma once

#include "database/db_row.h"
#include "gui/common/table_model.h"

#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QWidget;

namespace tarvik {

class StoreRowsModel;
class TableView;

// The widgets the settings pages build alike, and their reading of a store row.

QString text_of(const DbRow& row, const char* name);
// The width of `count` average characters of the widget's font, as the pages size their fields.
int chars_wide(const QWidget* widget, int count);
QLabel* hint_label(const QString& text, QWidget* parent);
QComboBox* fixed_choice(QWidget* parent, const char* name, const QString& accessible,
                        const QStringList& items, int width_chars);
// Selects the item of that text; a text the drop-down does not offer leaves it as it is.
void choose_text(QComboBox* combo, const QString& text);
TableView* make_table(QWidget* parent, const char* name, const QString& accessible,
                      StoreRowsModel* model);
// The first selected row of a table, or nothing.
const DbRow* selected_row(const TableView* view, const StoreRowsModel* model);
QFrame* separator(QWidget* parent);

} // namespace tarvik
