#pragma once

#include <QSize>
#include <QString>
#include <filesystem>
#include <optional>

class QAbstractItemView;
class QLabel;
class QWidget;

namespace tarvik {

class Prompts;

// The preferred table height in rows, between two limits, kept with the main window's size in
// table_config.json in the per-user folder.
class TableSizeController {
public:
    TableSizeController(QWidget* root_window, const std::filesystem::path& user_folder,
                        Prompts& prompts);

    // Reads table_config.json when it exists. Values must be whole numbers: anything else makes
    // the file unreadable from that key on (the keys read before it stay taken).
    void load_config();
    // Writes the whole file; nothing on success, else the error text (also printed).
    std::optional<QString> save_config(std::optional<int> table_height = std::nullopt,
                                       std::optional<QSize> window_size = std::nullopt);

    void apply_table_height(QAbstractItemView* treeview, int height);
    // Steps the height, clamped to the limits, and applies it to the table.
    void adjust_table_height(QAbstractItemView* treeview, int delta);
    // Takes the step unless it passes the limit in its direction; false when refused.
    bool step_within_limits(int delta);
    void create_table_controls(QWidget* parent_frame, QAbstractItemView* treeview);
    void save_table_height(QAbstractItemView* treeview);

    QWidget* root;
    const std::filesystem::path config_file;
    int default_table_height = 20;
    int min_table_height = 10;
    int max_table_height = 40;
    QLabel* size_label = nullptr;

private:
    QByteArray config_text(int table_height, QSize window_size) const;

    Prompts& prompts_;
};

} // namespace tarvik
