#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace tarvik {

// The toolkit's own texts (standard buttons, file dialogs) come from its Bulgarian translation,
// qtbase_bg.qm; the program's own texts are Bulgarian in the source.

// The folders looked in for qtbase_bg.qm, in order: on Windows ("windows", as PlatformInfo names
// it) the executable's folder first, where the program ships the file; then the toolkit's own
// translations folder.
QStringList toolkit_translation_folders(const QString& system, const QString& executable_folder);

// Installs qtbase_bg.qm from the first folder that holds it; the application owns the translator
// and it is returned. Without the file the toolkit's English stays, said in one console line, and
// nothing is returned.
QTranslator* install_toolkit_translation(QCoreApplication& application, const QStringList& folders);

// The toolkit's Bulgarian for one run of the program, from the folders of this machine (its
// system as PlatformInfo names it) and executable; removed again when the run ends.
class ToolkitTranslation {
public:
    explicit ToolkitTranslation(const QString& system);
    ~ToolkitTranslation();
    ToolkitTranslation(const ToolkitTranslation&) = delete;
    ToolkitTranslation& operator=(const ToolkitTranslation&) = delete;

private:
    QTranslator* translator_;
};

} // namespace tarvik
