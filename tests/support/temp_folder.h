#pragma once

#include <QTemporaryDir>
#include <filesystem>

namespace tarvik::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

private:
    QTemporaryDir dir_;
    std::filesystem::path path_;
};

} // namespace tarvik::test
