#include "ui/kelvara_app.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app_services.h"
#include "ui/theme/system_appearance.h"
#include "ui/theme/theme_controller.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

KelvaraApp::KelvaraApp(AppServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    // Before the theme replaces the application palette, which is the desktop's until then.
    auto *appearance = new SystemAppearance(this);
    new ThemeController(services.preferencesStore(), *appearance, this);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Kelvara"), this);
    title->setAlignment(Qt::AlignCenter);
    setTextStyle(title, TextRole::displaySmall, ColorRole::onSurface);
    layout->addWidget(title);
}

} // namespace kelvara::ui
