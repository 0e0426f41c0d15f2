#pragma once

#include <QString>
#include <QWidget>

namespace tarvik {

// Page 3 of the notebook as the shell and the other screens see it; the classification screen
// derives from it. On its own it is an empty page (tests use it as a stand-in).
class ClassificationPage : public QWidget {
public:
    using QWidget::QWidget;

    // Looks the card's participant up.
    virtual void process_card_for_classification(const QString& card_uid) { (void)card_uid; }
};

} // namespace tarvik
