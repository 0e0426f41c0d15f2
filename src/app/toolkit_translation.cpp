#include "app/toolkit_translation.h"

#include "app/platform_info.h"
#include "base/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarvik {

namespace {

const QString kTranslationFile = QStringLiteral("qtbase_bg.qm");

} // namespace

QStringList toolkit_translation_folders(const QString& system, const QString& executable_folder) {
    QStringList folders;
    if (system == QStringLiteral("windows")) {
        folders << executable_folder;
    }
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return folders;
}

QTranslator* install_toolkit_translation(QCoreApplication& application,
                                         const QStringList& folders) {
    for (const QString& folder : folders) {
        // The exact file only: a bare load would fall back to qtbase.qm and the like.
        const QString file = QDir(folder).filePath(kTranslationFile);
        if (!QFileInfo::exists(file)) {
            continue;
        }
        auto* translator = new QTranslator(&application);
        if (translator->load(file) && QCoreApplication::installTranslator(translator)) {
            return translator;
        }
        delete translator;
    }
    Console::print(QStringLiteral("⚠️ %1 не е намерен (%2): стандартните "
                                  "бутони и диалози остават на английски")
                       .arg(kTranslationFile, folders.join(QStringLiteral(", "))));
    return nullptr;
}

QTranslator* install_toolkit_translation(QCoreApplication& application) {
    return install_toolkit_translation(
        application, toolkit_translation_folders(PlatformInfo::current().system,
                                                 QCoreApplication::applicationDirPath()));
}

} // namespace tarvik
