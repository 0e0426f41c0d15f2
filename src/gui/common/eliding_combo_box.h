#pragma once

#include <QComboBox>
#include <QString>

namespace tarvik {

// A drop-down of data texts (settlements, routes): its width follows a given number of
// characters, never its longest entry. A shown text too long for the box ends in "…"; resting
// the pointer on the box, or on a long entry of its list, shows the whole text.
class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    ElidingComboBox(QWidget* parent, int least_characters);

    // The whole shown text while the box cuts it, else empty.
    QString tool_tip_text() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int text_room() const;
};

} // namespace tarvik
