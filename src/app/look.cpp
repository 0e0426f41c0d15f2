#include "app/look.h"

#include "app/platform_info.h"
#include "base/console.h"
#include "base/error_text.h"
#include "config.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QScreen>
#include <QWidget>
#include <exception>
#include <stdexcept>

namespace tarvik {

namespace fs = std::filesystem;

double display_scale_for(QSize screen) {
    if (screen.width() >= 2560 || screen.height() >= 1440) {
        return 2.0;
    }
    if (screen.width() >= 1920 || screen.height() >= 1080) {
        return 1.5;
    }
    return 1.0;
}

double setup_display_scaling() {
    try {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            throw std::runtime_error("няма екран");
        }
        const QSize size = screen->size();
        const double scale = display_scale_for(size);
        Console::print(QStringLiteral("📺 Екран: %1x%2, мащаб: %3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(scale, 0, 'f', 1));
        return scale;
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("⚠️ Грешка при настройка на мащаб: %1")
                .arg(error_text(error)));
        return 1.0;
    }
}

std::optional<FontChoice> choose_font_family(const QStringList& families) {
    for (const char* name : {"Arial", "Helvetica", "Liberation Sans", "DejaVu Sans", "FreeSans"}) {
        const QString family = QString::fromLatin1(name);
        if (!families.contains(family)) {
            continue;
        }
        if (family == QStringLiteral("Liberation Sans")) {
            // Recorded under the short name, but the widgets need the family that exists.
            Console::print(QStringLiteral("✅ Намерен шрифт: Liberation (от Liberation Sans)"));
            return FontChoice{QStringLiteral("Liberation"), family};
        }
        Console::print(QStringLiteral("✅ Намерен шрифт: %1").arg(family));
        return FontChoice{family, family};
    }
    Console::print(
        QStringLiteral("⚠️ Използва се шрифт по подразбиране"));
    return std::nullopt;
}

QString setup_cyrillic_fonts(QWidget*) {
    try {
        Console::print(QStringLiteral("🖥️ Операционна система: %1")
                           .arg(PlatformInfo::current().system));
        const std::optional<FontChoice> choice = choose_font_family(QFontDatabase::families());
        QFont font = QApplication::font();
        if (choice) {
            font.setFamily(choice->applied);
        }
        font.setPointSize(9);
        QApplication::setFont(font);
        for (const char* kind : {"QLabel", "QPushButton", "QLineEdit", "QComboBox", "QListWidget",
                                 "QListView", "QMenu"}) {
            QApplication::setFont(font, kind);
        }
        QFont table_font = font;
        table_font.setPointSize(8);
        for (const char* kind : {"QTreeView", "QTreeWidget", "QTableView", "QTableWidget"}) {
            QApplication::setFont(table_font, kind);
        }
        return choice ? choice->family : font.family();
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral(
                "⚠️ Грешка при настройка на шрифтове: %1")
                .arg(error_text(error)));
        return QApplication::font().family();
    }
}

void setup_button_looks(const QString& family) {
    // The group-title rule leaves room for the emoji the titles lead with: Qt measures a title
    // narrower than its emoji draws and would cut off its last letters.
    qApp->setStyleSheet(QStringLiteral(R"(
QPushButton { font-family: "%1"; font-size: 9pt; padding: 4px; }
QPushButton[look="large"] { font-family: "Arial"; font-size: 11pt; padding: 6px; }
QPushButton[look="small"] { font-family: "Arial"; font-size: 8pt; padding: 2px; }
QPushButton[look="resize"] { font-family: "Arial"; font-size: 8pt; padding: 2px; }
QGroupBox::title { padding-right: 12px; }
)")
                            .arg(family));
}

fs::path resource_path(const fs::path& relative) {
    const fs::path beside_program = qstring_to_path(QCoreApplication::applicationDirPath());
    std::error_code ignored;
    if (!beside_program.empty() && fs::exists(beside_program / relative, ignored)) {
        return beside_program / relative;
    }
    return fs::current_path(ignored) / relative;
}

void setup_icon(QWidget* root) {
    try {
        const fs::path path = resource_path("tarvik.ico");
        if (!fs::exists(path)) {
            return;
        }
        const QIcon icon(path_to_qstring(path));
        if (icon.isNull()) {
            return;
        }
        QApplication::setWindowIcon(icon);
        if (root != nullptr) {
            root->setWindowIcon(icon);
        }
        Console::print(QStringLiteral("✅ Икона заредена: %1").arg(path_to_qstring(path)));
    } catch (...) {
        // A missing or broken icon leaves the default one.
    }
}

} // namespace tarvik
