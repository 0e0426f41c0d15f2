#include "support/temp_folder.h"

#include "config.h"

#include <stdexcept>

namespace tarvik::test {

TempFolder::TempFolder() : dir_(QDir::tempPath() + "/tarvik-test-XXXXXX") {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = qstring_to_path(dir_.path());
}

} // namespace tarvik::test
