/*
 * Loads the toolkit's Bulgarian translation file for standard buttons and dialogs. It searches an
 * ordered folder list and installs the first translator that both loads and installs.
 * ToolkitTranslation holds it for the life of one object and takes it out in its destructor.
 */
#include "app/toolkit_translation.h"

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
    // Elsewhere only the toolkit's own folder is searched. For example, "linux" gives one folder.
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
        // Parented to the application. A load or install that fails deletes it, and the search
        // moves on to the next folder.
        auto* translator = new QTranslator(&application);
        if (translator->load(file) && QCoreApplication::installTranslator(translator)) {
            return translator;
        }
        delete translator;
    }
    // Reached only when no folder yielded a working translator; the line lists every folder
    // searched.
    Console::print(QStringLiteral("⚠️ %1 не е намерен (%2): стандартните "
                                  "бутони и диалози остават на английски")
                       .arg(kTranslationFile, folders.join(QStringLiteral(", "))));
    return nullptr;
}

ToolkitTranslation::ToolkitTranslation(const QString& system)
    : translator_(install_toolkit_translation(
          *QCoreApplication::instance(),
          toolkit_translation_folders(system, QCoreApplication::applicationDirPath()))) {}

ToolkitTranslation::~ToolkitTranslation() {
    if (translator_ != nullptr) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
}

} // namespace tarvik
