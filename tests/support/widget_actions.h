#pragma once

// What a screen's tests do with its widgets as an operator (or a screen reader) does: find a
// widget by its accessible name, click a button, choose an entry of a drop-down.

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarvik::test {

// The widget of the kind within `within` whose accessible name is `name`; a failure of the test
// and nothing when there is none.
template <typename Widget> Widget* named(QWidget* within, const QString& name) {
    for (Widget* widget : within->findChildren<Widget*>()) {
        if (widget->accessibleName() == name) {
            return widget;
        }
    }
    ADD_FAILURE() << "nothing named " << name.toStdString();
    return nullptr;
}

// Clicks the button within `within` whose object name is `object_name`.
inline void click(QWidget* within, const char* object_name) {
    auto* button = within->findChild<QPushButton*>(QString::fromLatin1(object_name));
    ASSERT_NE(button, nullptr) << object_name;
    button->click();
}

// Clicks the button within `within` whose accessible name (its text) is `name`.
inline void click_named(QWidget* within, const QString& name) {
    QPushButton* button = named<QPushButton>(within, name);
    ASSERT_NE(button, nullptr);
    button->click();
}

// A drop-down choice as the operator makes it: the entry chosen and the box's activation (some
// boxes react only to a choice, not to a change of the current entry).
inline void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace tarvik::test
