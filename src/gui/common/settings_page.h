#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace tarvik {

// Page 4 of the notebook as the shell sees it; the settings screen derives from it. Its vertical
// layout takes the screen's own content first; the shell then adds the table-size row at the
// foot. On its own it is an empty page (tests use it as a stand-in).
class SettingsPage : public QWidget {
public:
    explicit SettingsPage(QWidget* parent = nullptr) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
    }

    virtual void refresh_control_times() {}
    virtual void refresh_settlements() {}
    virtual void refresh_route_view() {}

    // Where the table-size row goes: the page's own vertical layout.
    QVBoxLayout* page_layout() const { return static_cast<QVBoxLayout*>(layout()); }
};

} // namespace tarvik
