#pragma once

#include <QString>

namespace tarvik {

// What the route editor makes of the devices text typed into its form.
struct RouteDevicesReading {
    enum class Refusal { None, Warning, Error };

    Refusal refusal = Refusal::None;
    // The operator's message when refused.
    QString message;
    // The text to store when accepted: the kept ids in decimal, joined by ",".
    QString devices;

    bool accepted() const { return refusal == Refusal::None; }
};

// Reads the devices text as the route editor saves it: split at ",", each piece trimmed, the
// pieces made only of the digits 0 to 9 kept in order as numbers ("015" is 15), every other
// piece dropped without a word. An empty text, a text without any number, and a list without
// the start device 13 or the final device 15 are refused with a warning; a number too large to
// be a device id with an error. Order and duplicates stay as typed.
RouteDevicesReading read_route_devices(const QString& text);

// The route the editor proposes for a key that has none: for all ages (age-group number 0)
// "Маршрут {option} ({gender})" over every device, otherwise the age label's short course.
struct RouteProposal {
    QString route_name;
    QString required_devices;
};
RouteProposal propose_route(int route_option, const QString& gender, int age_group);

// The age-group column of the route table: "Всички" for 0, the label of 1 to 12, and any other
// number (from a restored or foreign database) as the number itself.
QString route_age_text(int age_group);

} // namespace tarvik
