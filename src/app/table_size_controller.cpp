/*
 * Keeps the preferred table height in rows and the main window's size in a JSON file. The file is
 * read once when the controller is made and written whole on each save. load_config fills the
 * three heights and resizes the root window. The minus and plus buttons from create_table_controls
 * step default_table_height by two rows through adjust_table_height, which clamps it, sets the
 * table's fixed pixel height and updates the label. The save button writes that height with root's
 * size and reports the result in a box. Faults while reading or resizing are printed to the
 * console and go no further.
 */
#include "app/table_size_controller.h"

#include "base/console.h"
#include "base/error_text.h"
#include "base/file_error.h"
#include "config.h"
#include "gui/common/prompts.h"
#include "utils/whole_file_writer.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tarvik {

namespace {

using nlohmann::ordered_json;

// Only an absent key gives the fallback. A present value that is not an integer, such as 20.5 or
// "20", throws, and load_config then stops at that key.
int whole_number(const ordered_json& object, const char* key, int fallback) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    if (!found->is_number_integer()) {
        throw std::runtime_error(std::string("стойността на ") + key + " не е цяло число");
    }
    // Unsigned values are compared as unsigned so a large one cannot wrap. For example, 3000000000
    // fails here and throws the out-of-range text.
    const bool fits = found->is_number_unsigned()
                          ? found->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                          : found->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                found->get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) {
        throw std::runtime_error(std::string("стойността на ") + key + " е извън обхвата");
    }
    // After the range check, this conversion is exact for signed and unsigned values alike.
    return static_cast<int>(found->get<std::int64_t>());
}

QByteArray read_whole_file(const std::filesystem::path& path) {
    QFile file(path_to_qstring(path));
    // Cleared so the errno passed to file_read_error_text comes from this open and not from an
    // earlier call.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(file_read_error_text(errno, file.errorString()).toStdString());
    }
    return file.readAll();
}

QPushButton* resize_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("look", "resize");
    // Room for two digits of the button's own font plus 16 pixels.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 2 + 16);
    return button;
}

} // namespace

TableSizeController::TableSizeController(QWidget* root_window,
                                         const std::filesystem::path& user_folder, Prompts& prompts)
    : root(root_window), config_file(user_folder / "table_config.json"), prompts_(prompts) {
    // A folder that cannot be made throws nothing here; the later file calls meet the problem
    // instead.
    std::error_code ignored;
    std::filesystem::create_directories(user_folder, ignored);
    // Runs in the constructor, so the root window already has the stored size when the controller
    // is ready.
    load_config();
}

void TableSizeController::load_config() {
    try {
        if (!std::filesystem::exists(config_file)) {
            // With no file, the defaults 20, 10 and 40 stay and nothing is printed.
            return;
        }
        const QByteArray text = read_whole_file(config_file);
        // Malformed JSON throws a parse error, which is caught below and printed like any other
        // fault.
        const ordered_json config =
            ordered_json::parse(text.constData(), text.constData() + text.size());
        if (!config.is_object()) {
            throw std::runtime_error("файлът не съдържа JSON обект");
        }
        // Keys are read in this order, so a bad min_height leaves the new table_height taken and
        // max_table_height unchanged.
        default_table_height = whole_number(config, "table_height", 20);
        min_table_height = whole_number(config, "min_height", 10);
        max_table_height = whole_number(config, "max_height", 40);
        const auto window = config.find("window_size");
        // An absent, empty or null window_size is skipped. An array such as [1200, 800] is neither
        // and throws.
        if (window != config.end() && !window->empty() && !window->is_null()) {
            if (!window->is_object()) {
                throw std::runtime_error("window_size не е обект");
            }
            const int width = whole_number(*window, "width", 1200);
            const int height = whole_number(*window, "height", 800);
            // With no root the width and height are still checked, but nothing is resized.
            if (root != nullptr) {
                root->resize(width, height);
            }
        }
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral(
                "⚠️ Грешка при зареждане на конфигурация: %1")
                .arg(error_text(error)));
    }
}

QByteArray TableSizeController::config_text(int table_height, QSize window_size) const {
    // ordered_json keeps insertion order, so the file always lists table_height, min_height,
    // max_height, window_size; dump(2) indents by two spaces.
    ordered_json config;
    config["table_height"] = table_height;
    config["min_height"] = min_table_height;
    config["max_height"] = max_table_height;
    config["window_size"]["width"] = window_size.width();
    config["window_size"]["height"] = window_size.height();
    return QByteArray::fromStdString(config.dump(2));
}

std::optional<QString> TableSizeController::save_config(std::optional<int> table_height,
                                                        std::optional<QSize> window_size) {
    // A height of 0 or none falls back to default_table_height. An empty size (0×0 or none) falls
    // back to root's current size.
    const int height = table_height && *table_height != 0 ? *table_height : default_table_height;
    QSize size = window_size && !window_size->isEmpty() ? *window_size : QSize();
    if (size.isEmpty() && root != nullptr) {
        size = root->size();
    }
    std::error_code ignored;
    // The folder is made again before each write; a failure here is left for the writer to report.
    std::filesystem::create_directories(config_file.parent_path(), ignored);
    const std::optional<QString> error =
        WholeFileWriter::write(config_file, config_text(height, size));
    if (error) {
        Console::print(
            QStringLiteral(
                "⚠️ Грешка при запазване на конфигурация: %1")
                .arg(*error));
    }
    return error;
}

void TableSizeController::apply_table_height(QAbstractItemView* treeview, int height) {
    try {
        if (treeview == nullptr) {
            throw std::runtime_error("няма таблица");
        }
        // An empty table has no row hint, so the font's line height serves as the row height.
        const int row = std::max(treeview->sizeHintForRow(0), treeview->fontMetrics().height());
        int header = 0;
        // Only a tree view has a header to count; other views get 0.
        if (auto* tree = qobject_cast<QTreeView*>(treeview); tree != nullptr && tree->header()) {
            header = tree->header()->sizeHint().height();
        }
        // For example, a header of 24, rows of 20, 20 rows and a frame of 1 give 24 + 400 + 2 =
        // 426 pixels.
        treeview->setFixedHeight(header + row * height + 2 * treeview->frameWidth());
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("⚠️ Грешка при промяна на размера: %1")
                .arg(error_text(error)));
    }
}

void TableSizeController::adjust_table_height(QAbstractItemView* treeview, int delta) {
    // The upper bound is at least min_table_height, so clamp always gets low ≤ high. For example,
    // min 10 and max 5 hold the height at 10. From 40 with max 40, +2 stays at 40.
    default_table_height = std::clamp(default_table_height + delta, min_table_height,
                                      std::max(min_table_height, max_table_height));
    apply_table_height(treeview, default_table_height);
    if (size_label != nullptr) {
        size_label->setText(QString::number(default_table_height));
    }
}

bool TableSizeController::step_within_limits(int delta) {
    // Unlike adjust_table_height this refuses rather than clamps. For example, a stored 44 with
    // max 40: +2 gives false, −2 gives 42.
    const int height = default_table_height + delta;
    // Each direction checks only its own limit, so a stored height above the upper limit can
    // still step down.
    if ((delta < 0 && height < min_table_height) || (delta > 0 && height > max_table_height)) {
        return false;
    }
    default_table_height = height;
    return true;
}

void TableSizeController::create_table_controls(QWidget* parent_frame,
                                                QAbstractItemView* treeview) {
    // The row is the context of all three connections, which end when the row is destroyed. The
    // lambdas capture this, so the controller must outlive the row.
    auto* row = new QWidget(parent_frame);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont small(QStringLiteral("Arial"), 8);
    auto* title = new QLabel(QStringLiteral("Размер на таблицата:"), row);
    title->setFont(small);
    layout->addWidget(title);
    QPushButton* down = resize_button(QStringLiteral("−"), row);
    layout->addWidget(down);
    // Kept so adjust_table_height can show each new height.
    size_label = new QLabel(QString::number(default_table_height), row);
    size_label->setFont(small);
    size_label->setMinimumWidth(size_label->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 2);
    layout->addWidget(size_label);
    QPushButton* up = resize_button(QStringLiteral("+"), row);
    layout->addWidget(up);
    auto* save = new QPushButton(QStringLiteral("Запази"), row);
    save->setMinimumWidth(save->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 5);
    layout->addWidget(save);
    layout->addStretch(1);
    // The row joins the parent's layout only when the parent has one; otherwise it is just a child
    // widget.
    if (parent_frame->layout() != nullptr) {
        parent_frame->layout()->addWidget(row);
    }
    QObject::connect(down, &QPushButton::clicked, row,
                     [this, treeview] { adjust_table_height(treeview, -2); });
    QObject::connect(up, &QPushButton::clicked, row,
                     [this, treeview] { adjust_table_height(treeview, 2); });
    QObject::connect(save, &QPushButton::clicked, row,
                     [this, treeview] { save_table_height(treeview); });
    // The table takes the stored height at once, before any button is pressed.
    apply_table_height(treeview, default_table_height);
}

void TableSizeController::save_table_height(QAbstractItemView*) {
    // Saves the current height with root's size. save_config has already printed a failure, so a
    // failure shows both on the console and in the box.
    const std::optional<QString> error =
        save_config(default_table_height, root != nullptr ? root->size() : QSize());
    if (error) {
        prompts_.error(root, kErrorTitle,
                       QStringLiteral("Грешка при запазване на конфигурация: %1").arg(*error));
        return;
    }
    prompts_.information(root, kInformationTitle,
                         QStringLiteral("Размерът на таблицата (%1 реда) е запазен.\nРазмерът на "
                                        "прозореца също е запазен.")
                             .arg(default_table_height));
}

} // namespace tarvik
