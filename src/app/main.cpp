#include "config.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    try {
        const tarvik::Config config(tarvik::Config::get_base_path());
        std::printf("%s\n", qUtf8Printable(tarvik::path_to_qstring(config.BASE_DIR)));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
