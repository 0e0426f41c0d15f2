#pragma once

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;

namespace tarvik {

class ClassificationTab;

// The preview window of a classification: the tables written out in fixed-width text, with
// buttons for the classification TXT and PDF exports. It shows the text it was given when it
// opened and does not follow later runs.
class ClassificationPreview : public QWidget {
    Q_OBJECT
public:
    ClassificationPreview(QWidget* parent, ClassificationTab& tab);

    void set_text(const QString& text);

    QPlainTextEdit* text_area = nullptr;

private:
    QPointer<ClassificationTab> tab_;
};

} // namespace tarvik
