#pragma once

#include "utils/pdf_fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QString>
#include <map>
#include <utility>

namespace tarvik {

// Fonts and text measures of the report face, in points. Text is measured at the resolution the
// PDF is written with, so what the layout measures is what the writer draws.
class PdfTextMetrics {
public:
    static constexpr double kDeviceDpi = 1200;
    static constexpr double kDevicePerPoint = kDeviceDpi / 72.0;

    explicit PdfTextMetrics(FontChoice fonts);

    // The font for bold or regular text: bold only when the bold face was registered.
    QFont font(bool bold, double size_pt) const;
    double width(const QString& text, bool bold, double size_pt) const;
    double ascent(bool bold, double size_pt) const;
    double descent(bool bold, double size_pt) const;
    // A device of the writer's resolution, for QTextLayout.
    QPaintDevice* device() const { return &device_; }
    const FontChoice& fonts() const { return fonts_; }

private:
    const QFontMetricsF& metrics(bool bold, double size_pt) const;

    FontChoice fonts_;
    mutable QImage device_;
    mutable std::map<std::pair<bool, int>, QFontMetricsF> cache_;
    // Report texts repeat a lot (times, statuses, places); each is measured once per face.
    mutable QHash<std::pair<QString, std::pair<bool, int>>, double> widths_;
};

} // namespace tarvik
