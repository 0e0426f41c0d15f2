/*
 * Copies the system's DejaVu Sans regular and bold files into a temporary folder and points the
 * process-wide PDF font search at that folder, so layout tests measure and draw with known faces.
 * The folder and the flag are function statics, so the copy runs once per process.
 */
#include "pdf_test_fonts.h"

#include "config.h"
#include "utils/pdf_utils.h"

#include <QTemporaryDir>

namespace tarvik::test {

namespace fs = std::filesystem;

fs::path dejavu_regular() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

fs::path dejavu_bold() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

bool install_report_fonts() {
    if (!fs::exists(dejavu_regular()) || !fs::exists(dejavu_bold())) {
        return false;
    }
    // Static so the folder outlives this call and stays on disk for every later export in the
    // process.
    static QTemporaryDir folder;
    static bool installed = false;
    if (!installed) {
        const fs::path root = qstring_to_path(folder.path());
        fs::create_directories(root / "dejavu");
        fs::copy_file(dejavu_regular(), root / "dejavu/DejaVuSans.ttf");
        // Under the family's own name, as the system installs it, not the one the search
        // derives first.
        fs::copy_file(dejavu_bold(), root / "dejavu/DejaVuSans-Bold.ttf");
        PDFUtils::set_font_source(FontSource{"linux", {}, root});
        installed = true;
    }
    return true;
}

FontChoice dejavu_fonts(bool with_bold) {
    return FontChoice{"DejaVu Sans", "DejaVu Sans", with_bold};
}

} // namespace tarvik::test
