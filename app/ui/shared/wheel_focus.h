#pragma once

class QCoreApplication;
class QWidget;

// The mouse wheel scrolls the page it turns over: a slider, a spin field or a drop-down under the
// pointer takes the wheel only while it has the keyboard focus, so that scrolling past one never
// changes its value. One rule for the whole program, installed once on the application object.
namespace kelvara::ui {

// Whether `widget` is a control whose value the wheel changes (scroll bars are not: turning the
// wheel over them is scrolling).
bool takesWheelOnlyWithFocus(const QWidget *widget);

// Installs the rule on `application`; a second call changes nothing.
void installWheelFocusRule(QCoreApplication *application);

} // namespace kelvara::ui
