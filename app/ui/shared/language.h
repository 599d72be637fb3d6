#pragma once

#include <functional>

class QWidget;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// Calls `apply` with the message catalogue of the localisation scope `widget` is in: at once
// when it is in one already, else as soon as it joins one (a widget made without a parent gets
// its texts when it is put into a window); and again after every change of the language. Stops
// with the widget. UI thread only.
void onLanguageChanged(QWidget *widget, std::function<void(const l10n::AppLocalizations &)> apply);

} // namespace kelvara::ui
