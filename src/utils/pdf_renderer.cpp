#include "utils/pdf_renderer.h"

#include "config.h"
#include "utils/whole_file_writer.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tarvik {

namespace {

constexpr double kScale = PdfTextMetrics::kDevicePerPoint;

[[noreturn]] void fail(const std::filesystem::path& file, const QString& reason) {
    throw std::runtime_error(QStringLiteral("Не може да се запише PDF файлът %1: %2")
                                 .arg(path_to_qstring(file), reason)
                                 .toStdString());
}

QRectF scaled(const QRectF& rect) {
    return QRectF(rect.x() * kScale, rect.y() * kScale, rect.width() * kScale,
                  rect.height() * kScale);
}

void draw_page(QPainter& painter, const PdfPage& page, const PdfTextMetrics& metrics) {
    for (const PlacedFill& fill : page.fills) {
        painter.fillRect(scaled(fill.rect), fill.colour);
    }
    for (const PlacedLine& line : page.lines) {
        painter.setPen(QPen(line.colour, line.width_pt * kScale));
        painter.drawLine(QLineF(line.line.p1() * kScale, line.line.p2() * kScale));
    }
    // Changing the painter's font is costly; most texts of a table share one.
    std::optional<std::pair<bool, double>> font;
    std::optional<QColor> colour;
    for (const PlacedText& text : page.texts) {
        if (font != std::make_pair(text.bold, text.size_pt)) {
            font = std::make_pair(text.bold, text.size_pt);
            painter.setFont(metrics.font(text.bold, text.size_pt));
        }
        if (colour != text.colour) {
            colour = text.colour;
            painter.setPen(text.colour);
        }
        painter.drawText(text.baseline * kScale, text.text);
    }
}

// Streams the pages into the device; the reason when the writer cannot go on.
std::optional<QString> draw_pages(QIODevice& output, const std::vector<PdfPage>& pages,
                                  const PdfTextMetrics& metrics) {
    QPdfWriter writer(&output);
    writer.setResolution(static_cast<int>(PdfTextMetrics::kDeviceDpi));
    writer.setCreator(QStringLiteral("Tarvik"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 5, 10), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return QStringLiteral("PDF файлът не може да бъде започнат");
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !writer.newPage()) {
            painter.end();
            return QStringLiteral("нова страница не може да бъде добавена");
        }
        draw_page(painter, pages[i], metrics);
    }
    painter.end();
    return std::nullopt;
}

} // namespace

void PdfRenderer::write(const std::vector<PdfPage>& pages, const PdfTextMetrics& metrics,
                        const std::filesystem::path& file) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    const std::optional<QString> reason = WholeFileWriter::write(
        file, [&](QIODevice& output) { return draw_pages(output, pages, metrics); });
    if (reason) {
        fail(file, *reason);
    }
}

} // namespace tarvik
