#include "ui/kelvara_app.h"

#include <QLabel>
#include <QVBoxLayout>

#include "providers.h"
#include "ui/theme/system_appearance.h"
#include "ui/theme/theme_controller.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

KelvaraApp::KelvaraApp(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    // Before the theme replaces the application palette, which is the desktop's until then.
    auto *appearance = new SystemAppearance(this);
    new ThemeController(providers.services().preferencesStore(), *appearance, this);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Kelvara"), this);
    title->setAlignment(Qt::AlignCenter);
    setTextStyle(title, TextRole::displaySmall, ColorRole::onSurface);
    layout->addWidget(title);
}

} // namespace kelvara::ui
