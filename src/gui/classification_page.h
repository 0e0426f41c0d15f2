#pragma once

#include <QString>
#include <QWidget>

namespace tarvik {

// Page 3 of the notebook: the empty page until the classification screen derives from it.
class ClassificationPage : public QWidget {
public:
    using QWidget::QWidget;

    // Looks the card's participant up.
    virtual void process_card_for_classification(const QString& card_uid) { (void)card_uid; }
};

} // namespace tarvik
