#pragma once

#include "utils/pdf_fonts.h"

#include <filesystem>

namespace tarvik::test {

// The system's DejaVu Sans files, or nothing when they are not installed.
std::filesystem::path dejavu_regular();
std::filesystem::path dejavu_bold();

// Points the process's font search at a folder of its own that holds DejaVu Sans and its bold
// face under their own names (DejaVuSans.ttf, DejaVuSans-Bold.ttf). Call it before the first
// export; false when DejaVu is not installed.
bool install_report_fonts();

// The face layout tests draw with: the system's DejaVu Sans, bold included.
FontChoice dejavu_fonts(bool with_bold = true);

} // namespace tarvik::test
