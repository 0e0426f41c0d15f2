#include "utils/pdf_text_metrics.h"

namespace tarvik {

namespace {

constexpr double kInchesPerMetre = 1.0 / 0.0254;

QImage make_device() {
    QImage image(1, 1, QImage::Format_ARGB32);
    const int dots_per_metre = qRound(PdfTextMetrics::kDeviceDpi * kInchesPerMetre);
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    return image;
}

int size_key(double size_pt) {
    return qRound(size_pt * 100);
}

} // namespace

PdfTextMetrics::PdfTextMetrics(FontChoice fonts)
    : fonts_(std::move(fonts)), device_(make_device()) {}

QFont PdfTextMetrics::font(bool bold, double size_pt) const {
    QFont font(fonts_.family);
    font.setPointSizeF(size_pt);
    font.setWeight(bold && fonts_.has_bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

const QFontMetricsF& PdfTextMetrics::metrics(bool bold, double size_pt) const {
    const auto key = std::make_pair(bold && fonts_.has_bold, size_key(size_pt));
    auto found = cache_.find(key);
    if (found == cache_.end()) {
        found = cache_.emplace(key, QFontMetricsF(font(bold, size_pt), &device_)).first;
    }
    return found->second;
}

double PdfTextMetrics::width(const QString& text, bool bold, double size_pt) const {
    const auto key =
        std::make_pair(text, std::make_pair(bold && fonts_.has_bold, size_key(size_pt)));
    auto found = widths_.constFind(key);
    if (found == widths_.constEnd()) {
        found =
            widths_.insert(key, metrics(bold, size_pt).horizontalAdvance(text) / kDevicePerPoint);
    }
    return *found;
}

double PdfTextMetrics::ascent(bool bold, double size_pt) const {
    return metrics(bold, size_pt).ascent() / kDevicePerPoint;
}

double PdfTextMetrics::descent(bool bold, double size_pt) const {
    return metrics(bold, size_pt).descent() / kDevicePerPoint;
}

} // namespace tarvik
