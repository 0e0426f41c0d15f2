#pragma once

#include "utils/pdf_document.h"
#include "utils/pdf_text_metrics.h"

#include <filesystem>
#include <vector>

namespace tarvik {

// Draws laid-out pages into an A4 PDF file.
class PdfRenderer {
public:
    // Creates the file's folder, then writes the whole file or nothing: an existing file is
    // replaced only once the new one is complete. Throws std::runtime_error with the reason, or
    // std::filesystem::filesystem_error when the folder cannot be made.
    static void write(const std::vector<PdfPage>& pages, const PdfTextMetrics& metrics,
                      const std::filesystem::path& file);
};

} // namespace tarvik
