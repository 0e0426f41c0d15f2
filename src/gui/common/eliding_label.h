#pragma once

#include <QLabel>
#include <QString>

namespace tarvik {

// An information line (or a few) that shows data texts: never wider than the room it is given.
// A line too long for it ends in "…", and resting the pointer on the label shows the whole text.
// text() stays the whole text.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // The whole text while some line of it is cut, else empty.
    QString tool_tip_text() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool is_cut() const;
};

} // namespace tarvik
