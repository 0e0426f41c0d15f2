#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

class QWidget;

namespace tarvik {

// How the program looks: the display scale, the fonts, the button looks and the icon. Each step
// that fails reports it on the console and leaves the toolkit's default.

// 2.0, 1.5 or 1.0 by the screen's size in pixels.
double display_scale_for(QSize screen);
double setup_display_scaling();

struct FontChoice {
    QString family;  // the name start-up reports and records
    QString applied; // the family given to the widgets
};
// The first of Arial, Helvetica, Liberation Sans, DejaVu Sans, FreeSans that is offered, with its
// console line; nothing when none is (the console then says the default font is used).
std::optional<FontChoice> choose_font_family(const QStringList& families);
QString setup_cyrillic_fonts(QWidget* root);
// The default, large, small and resize button looks (buttons carry the property "look").
void setup_button_looks(const QString& family);

std::filesystem::path resource_path(const std::filesystem::path& relative);
void setup_icon(QWidget* root);

} // namespace tarvik
