#pragma once

#include "database/db_row.h"
#include "database/read_result.h"
#include "gui/common/refresh_failures.h"

#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace tarvik {

class AppInterface;
class StoreRowsModel;

// What every page of the settings screen's inner notebook shares: the application object, the
// page's buttons (each action guarded) and its message boxes, titled by their kind.
class SettingsSection : public QWidget {
public:
    SettingsSection(QWidget* parent, AppInterface& app, const char* name);

    AppInterface& app;

protected:
    QPushButton* make_button(QWidget* parent, const QString& text, const char* name,
                             std::function<void()> action);
    void information(const QString& text);
    void warning(const QString& text);
    void error(const QString& text);
    // Fills the page's table from a read of the store. A failed read keeps the lines shown: its
    // text ("{failure}: {error}") reaches the console every time and an error box once per run
    // of failures, since the table is read again after every change and every restore.
    void show_read(StoreRowsModel* model, const ReadResult<DbRows>& read, const QString& failure);

private:
    RefreshFailures refresh_failures_;
};

} // namespace tarvik
